/*
 * Gives a text a document of its own when it is built from a string or appended to.
 */
#include "catalogue/catalogue_text.h"

#include <utility>

CatalogueText::CatalogueText(std::string text) {
    if (text.empty()) return;
    auto own = std::make_shared<CatalogueDocument>();
    own->text = std::move(text);
    // The view is taken only after the move, since moving a short string would leave it pointing
    // at the old characters.
    text_ = own->text;
    owner_ = std::move(own);
}

CatalogueText& CatalogueText::operator+=(std::string_view more) {
    std::string joined;
    joined.reserve(text_.size() + more.size());
    joined.append(text_).append(more);
    return *this = CatalogueText(std::move(joined));
}

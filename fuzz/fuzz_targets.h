// fuzz_targets.h — one entry per kind of outside input, fed arbitrary bytes: the libFuzzer
// programs (make fuzz) and the corpus regression test (make test) call the same functions.
// Each entry must neither crash nor hang nor leak on any input; where a round trip must hold,
// a broken one aborts.
// Depends on the engine (a headless boot, once per process) and the game code it feeds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

struct Target {
    const char* name;  // also the corpus folder fuzz/corpus/<name>/
    void (*run)(const uint8_t* data, size_t size);
};

// The configuration document as the launch takes it, then the catalogue loaded from the saved
// file and walked through the stage queries.
void configDocument(const uint8_t* data, size_t size);
// The consent texts document.
void consentTexts(const uint8_t* data, size_t size);
// Keys and values through the settings store, read back as written.
void settingsStore(const uint8_t* data, size_t size);
// Picture bytes through the decoder; a decoded picture survives a PNG round trip.
void imageDecode(const uint8_t* data, size_t size);
// An input script parsed and expanded into its steps.
void inputScript(const uint8_t* data, size_t size);
// The string utilities and a string table looked up through Localize.
void strings(const uint8_t* data, size_t size);

inline constexpr Target kTargets[] = {
    {"config_document", configDocument}, {"consent_texts", consentTexts}, {"settings_store", settingsStore},
    {"image_decode", imageDecode},       {"input_script", inputScript},   {"strings", strings},
};

}  // namespace fuzz

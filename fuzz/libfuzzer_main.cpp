// One libFuzzer program per entry of fuzz_targets.h, chosen by ENAZO_FUZZ_ENTRY at build time.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ENAZO_FUZZ_ENTRY(data, size);
    return 0;
}

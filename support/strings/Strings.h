// The per-language text tables behind support/Localized.h, one source file each. Every table is
// a constant array sorted by key, so lookups are a binary search and nothing is built at run
// time; each file checks its own order when it compiles.
#pragma once

#include <cstddef>
#include <span>

#include "support/Localized.h"

namespace tavix::strings {

// True when the keys rise strictly, which also rules out a key listed twice.
template <std::size_t N>
consteval bool sortedByKey(const LocalizedText (&texts)[N]) {
    for (std::size_t i = 1; i < N; ++i) {
        if (!(texts[i - 1].key < texts[i].key)) return false;
    }
    return true;
}

std::span<const LocalizedText> en();
std::span<const LocalizedText> uk();
std::span<const LocalizedText> de();
std::span<const LocalizedText> pl();
std::span<const LocalizedText> es();
std::span<const LocalizedText> fr();
std::span<const LocalizedText> kk();
std::span<const LocalizedText> cs();
std::span<const LocalizedText> it();
std::span<const LocalizedText> pt();
std::span<const LocalizedText> tr();
std::span<const LocalizedText> el();
std::span<const LocalizedText> bg();
std::span<const LocalizedText> ru();

}  // namespace tavix::strings

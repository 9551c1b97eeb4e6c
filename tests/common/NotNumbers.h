#pragma once
// Texts a user may type into a number field that are no number: "abc", which
// no scan reads, and texts whose leading digits a "%lf" scan would take (a
// decimal comma, a hex prefix, a second point, trailing letters, an exponent
// without digits). A field refuses each of them as it refuses "abc". None
// holds a unit letter, so a field with a units button keeps the text as
// typed.

namespace lvtest {

inline constexpr const char* kNotNumbers[] = {"abc", "0,5", "0x10", "1.2.3", "5abc", "2e"};

} // namespace lvtest

// "Did you mean ...": the nearest of the known words to a mistyped one.
#pragma once

#include <string>
#include <vector>

namespace vxhost {

// The known word nearest to word by edits (a letter added, dropped, changed, or two neighbours
// swapped), when it is near enough to be meant: at most one edit for a word of up to four
// letters, two for longer ones, and no other word as near. "" otherwise.
std::string Nearest(const std::string& word, const std::vector<std::string>& known);

// " (did you mean \"x\"?)" for the nearest known word, "" when none is near.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& known);

// The verb names of the session language.
std::vector<std::string> VerbNames();

}  // namespace vxhost

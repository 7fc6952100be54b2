/*
 * Finds the known word closest to a mistyped one so that a message can propose it. DidYouMean
 * wraps the result of Nearest, which measures candidates with Distance; both give an empty string
 * when nothing fits.
 */
#include "vxhost/suggest.h"

#include <algorithm>
#include <limits>

#include "vxhost/session.h"

namespace vxhost {

namespace {

// Edits between a and b, neighbours swapped counting as one (optimal string alignment).
size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // d[i][j] holds the edits from the first i letters of a to the first j of b. "hlep" to
            // "help" costs 1 through this branch, where two changed letters would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

std::string Nearest(const std::string& word, const std::vector<std::string>& known) {
    if (word.empty()) return std::string();
    const size_t allowed = word.size() <= 4 ? 1 : 2;
    size_t best = std::numeric_limits<size_t>::max();
    std::string found;
    bool tie = false;
    for (const std::string& k : known) {
        // A word that is known already needs no suggestion.
        if (k == word) return std::string();
        size_t d = Distance(word, k);
        if (d < best) {
            best = d;
            found = k;
            tie = false;
        } else if (d == best && k != found) {
            // Two different words equally near cancel each other out; the same word listed twice
            // is no tie, and a nearer one later clears the mark.
            tie = true;
        }
    }
    return best <= allowed && !tie ? found : std::string();
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& known) {
    std::string near = Nearest(word, known);
    return near.empty() ? std::string() : " (did you mean \"" + near + "\"?)";
}

std::vector<std::string> VerbNames() {
    std::vector<std::string> names;
    for (const Verb& v : Verbs()) names.emplace_back(v.name);
    return names;
}

}  // namespace vxhost

#!/usr/bin/env bash
# Doxygen's input filter: the headers' doc lines are plain "//" comments, which Doxygen skips.
# A comment line becomes a "///" doc line of what follows it, a comment after a declaration on
# its line a "///<" doc of that declaration, and the comment that opens a header the file's own
# documentation. The sources stay as they are; only what Doxygen reads is changed.
exec awk '
  FNR == 1 { whole = ""; }
  { lines[FNR] = $0; whole = whole $0 "\n"; }
  END {
    has_file = index(whole, "@file") > 0;
    for (i = 1; i <= FNR; ++i) {
      line = lines[i];
      if (!has_file && line ~ /^#pragma once/) { print "/// @file"; has_file = 1; }
      if (line ~ /^[ \t]*\/\/ / || line ~ /^[ \t]*\/\/$/) sub(/\/\//, "///", line);
      else if (line ~ /[;,{][ \t]+\/\/ /) sub(/[ \t]+\/\/ /, " ///< ", line);
      print line;
    }
  }' "$1"

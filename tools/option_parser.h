// The command line of one sfxpack command: its options, in the forms users
// of zip and tar reach for, and its operands.
//
//   -o FILE, -oFILE        a short option and its value, apart or joined
//   --output FILE          a long option and its value, apart...
//   --output=FILE          ...or joined by '='
//   -q, --quiet            an option without a value; short ones group: -qn
//   --                     ends the options: everything after it is an operand
//   -                      alone is an operand (as in most tools)
//   --help, -h             asks for the command's help, anywhere before "--"
//
// Options and operands may come in any order. A flag given twice is the flag;
// a value given twice is the last one.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/string.h"

// One option a command takes.
struct OptionSpec {
  char cShort;             // its one-letter form, or 0 when it has none
  const char* longName;    // its long form without the "--", or null
  bool bTakesValue;
};

struct ParsedCommandLine {
  bool bHelp = false;                     // --help or -h was given
  std::map<std::string, CString> values;  // by long name (or the letter): the value, "" for a flag
  std::vector<CString> operands;          // in their order

  bool Has(const std::string& name) const { return values.count(name) != 0; }
  // The option's value, or `fallback` when it was not given.
  CString Get(const std::string& name, const CString& fallback = CString()) const;
};

// Parses `args` by `options`. Returns an empty string with *pParsed filled, or
// the usage error in words, naming the option concerned ("unknown option
// --frobnicate", "option -o needs a value", "option --quiet takes no
// value").
CString ParseCommandLine(const std::vector<CString>& args, const std::vector<OptionSpec>& options,
                         ParsedCommandLine* pParsed);

/*
 * Turns a command's words into flags, option values and operands, checked against a list of
 * OptionSpec. ParseCommandLine walks the words once and stores each value under KeyOf's key in the
 * values map, so a repeated option keeps its last value. ParsedCommandLine::Has and Get then read
 * that map.
 */
#include "tools/option_parser.h"

namespace {

// The key an option's value is kept under: its long name, else its letter.
std::string KeyOf(const OptionSpec& option) {
  // An option with both forms lands in one slot whichever form was typed: -o and --output fill the
  // same key.
  return option.longName != nullptr ? std::string(option.longName) : std::string(1, option.cShort);
}

const OptionSpec* FindShort(const std::vector<OptionSpec>& options, char letter) {
  for (const OptionSpec& option : options) {
    if (option.cShort == letter) return &option;
  }
  return nullptr;
}

const OptionSpec* FindLong(const std::vector<OptionSpec>& options, const std::string& name) {
  for (const OptionSpec& option : options) {
    if (option.longName != nullptr && name == option.longName) return &option;
  }
  return nullptr;
}

}  // namespace

CString ParsedCommandLine::Get(const std::string& name, const CString& fallback) const {
  auto found = values.find(name);
  return found == values.end() ? fallback : found->second;
}

CString ParseCommandLine(const std::vector<CString>& args, const std::vector<OptionSpec>& options,
                         ParsedCommandLine* pParsed) {
  bool bOptionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg(args[i].GetString(), static_cast<size_t>(args[i].GetLength()));
    // A single character, even "-", is an operand, and so is every word once "--" was seen.
    if (bOptionsEnded || arg.size() < 2 || arg[0] != '-') {
      pParsed->operands.push_back(args[i]);
      continue;
    }
    if (arg == "--") {
      bOptionsEnded = true;
      continue;
    }
    // Checked before any lookup, so help works even when the options list has no h or help.
    if (arg == "--help" || arg == "-h") {
      pParsed->bHelp = true;
      continue;
    }
    if (arg[1] != '-') {
      // Short options: flags may be grouped ("-qn"); one that takes a value
      // takes the rest of the word, or else the next word.
      for (size_t k = 1; k < arg.size(); ++k) {
        std::string shown = std::string("-") + arg[k];
        const OptionSpec* option = FindShort(options, arg[k]);
        // An error returns at once; whatever was stored into *pParsed before it stays there.
        if (option == nullptr) return CString(("unknown option " + shown).c_str());
        if (!option->bTakesValue) {
          pParsed->values[KeyOf(*option)] = CString();
        } else if (k + 1 < arg.size()) {
          pParsed->values[KeyOf(*option)] = CString(arg.substr(k + 1));
          break;
        } else if (i + 1 < args.size()) {
          // Consuming the next word leaves k on the group's last letter, so the loop over the
          // group ends.
          pParsed->values[KeyOf(*option)] = args[++i];
        } else {
          return CString(("option " + shown + " needs a value").c_str());
        }
      }
      continue;
    }
    // Only the first '=' splits, so "--output=a=b" gives the value "a=b".
    size_t equals = arg.find('=');
    std::string shown = arg.substr(0, equals);
    const OptionSpec* option = FindLong(options, shown.substr(2));
    if (option == nullptr) return CString(("unknown option " + shown).c_str());
    if (!option->bTakesValue) {
      if (equals != std::string::npos) return CString(("option " + shown + " takes no value").c_str());
      pParsed->values[KeyOf(*option)] = CString();
    } else if (equals != std::string::npos) {
      pParsed->values[KeyOf(*option)] = CString(arg.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      pParsed->values[KeyOf(*option)] = args[++i];
    } else {
      return CString(("option " + shown + " needs a value").c_str());
    }
  }
  return CString();
}

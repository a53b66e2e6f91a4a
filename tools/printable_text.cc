/*
 * Writes each control byte below 0x20 and DEL as \xNN and copies every other byte one at a time.
 */
#include "tools/printable_text.h"

CString EscapeControlCharacters(const CString& text) {
  CString shown;
  for (int i = 0; i < text.GetLength(); ++i) {
    // The unsigned cast makes bytes above 0x7F compare as 0x80 to 0xFF, so they pass through
    // unchanged.
    unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) {
      CString escaped;
      escaped.Format("\\x%02X", byte);
      shown += escaped;
    } else {
      shown += CString(text.Mid(i, 1));
    }
  }
  return shown;
}

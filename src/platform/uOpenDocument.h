#pragma once

// Opening a document, folder or web address in the program the desktop associates with it
// (in place of the shell's "open" verb). No shell is involved: a web or mail address goes to
// the desktop's opener as it stands, anything else is taken as a local path; parameters are
// handed over as an argument list, never as a command text.
//
// Safe to call from any thread; it does not wait for the opened program.

#include <QString>

namespace tallyra {

// Opens Target. With Params (split into arguments like a command line, quotes kept together)
// an executable local file is started with them; otherwise Params are ignored. Returns false
// and sets ErrorText when nothing could be opened.
[[nodiscard]] bool OpenDocument(const QString& Target, const QString& Params, QString& ErrorText);

} // namespace tallyra

#pragma once

// The single-instance rule: one running copy per program file and user. A second start of
// the same program file hands its command line to the running copy and ends (exit code 1);
// the running copy comes to the front and reads that command line as if it had been given
// to it. Copies of the program in different folders do not see each other.
//
// The channel is a local socket (platform/uInstanceChannel) in the user's private runtime
// folder ($XDG_RUNTIME_DIR, else a private "tallyra-<uid>" folder in the temporary folder),
// named after a hash of the instance name. Only the user's own programs are heard; refused
// connections and dropped messages are logged as warnings. A socket file left by a crash
// does not keep the program from starting.

#include <QString>
#include <QStringList>

#include <functional>

namespace tallyra {

// The full path of the program file with symbolic links resolved and every "/" removed.
[[nodiscard]] QString InstanceName(const std::string& ProgramFile);
// The socket path for an instance name. When the user has no private folder for it,
// ErrorText says why (the path is then only for messages); else ErrorText is empty.
[[nodiscard]] QString InstanceSocketName(const QString& Name, QString& ErrorText);

// True when this is the only instance (it then listens for later starts); false after the
// command line (Arguments, the program first; the application's arguments when empty) was
// handed to the running instance. When the channel cannot be set up (no private folder, or
// listening fails) the start goes on alone and the failure is reported as an error.
[[nodiscard]] bool InitInstance(const QStringList& Arguments = {});
// Stops listening (the socket file is removed).
void FinalizeInstance();

// Called on the main thread when a later start's command line arrives, before it is read;
// the program brings its main window to the front here (unless it is minimised). Installing
// it marks the program as ready: command lines that arrived before are read then, from the
// event loop, in the order they came. Removing it (an empty hook, before the main window is
// freed) leaves later command lines unread.
void SetInstanceActivateHook(std::function<void()> Hook);

// The arguments as sent: relative arguments that name an existing file or folder in the
// sender's current folder become absolute, because the receiver's current folder differs.
[[nodiscard]] QStringList AbsoluteArguments(const QStringList& Arguments, const QString& Folder);

} // namespace tallyra

#pragma once

// The widget side of the watch list: checks the watched files whenever the application
// becomes active (the user comes back to it), which is when a change made by another
// program is worth asking about.

namespace tallyra {

// Arranges that WatchCheck runs each time the application becomes active. Needs the
// QGuiApplication; the connection is made on the first watched file.
void InstallWatchActivation();

} // namespace tallyra

#pragma once
#include <functional>

class QWidget;

namespace shell {

// Runs what a button, timer or deferred call does: an error is shown to the
// user and never travels on into the event loop.
void sicher(QWidget* eltern, const std::function<void()>& aktion);

} // namespace shell

#pragma once

// The one public header of libApp.so: the host creates the palette's root view with it.

class QWidget;

namespace sorvane::channel {
class BinaryMessenger;
}

#if defined(SORVANE_APP_BUILDING)
#define SORVANE_APP_EXPORT __attribute__((visibility("default")))
#else
#define SORVANE_APP_EXPORT
#endif

// Builds the palette app on the host's messenger and returns its root view, owned by parent
// (or by the caller when parent is null). The app starts its handshake with the host at once.
// The messenger must outlive the view. Returns null when no QApplication exists.
SORVANE_APP_EXPORT QWidget* sorvaneCreateAppView(sorvane::channel::BinaryMessenger& messenger,
                                               QWidget* parent);

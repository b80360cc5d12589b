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

// Two dynamic properties of the returned view (QObject::property) complete the entry point, so the
// host needs nothing else of the app:
// - sorvaneInputShapeProperty, set by the app: a QPainterPath in the view's logical pixels, the
//   areas that take the pointer (the wheel's segments, utility buttons, name box and message box;
//   on the panel screens the whole rounded panel). Clicks elsewhere should pass through to the
//   windows beneath. Every change arrives as a QEvent::DynamicPropertyChange on the view.
// - sorvaneOpaqueBackdropProperty, set by the host (bool): the window cannot show see-through
//   pixels (no compositing manager). The wheel then sits on an opaque disc, which becomes its
//   input shape, and the panel is fully opaque.
inline constexpr char sorvaneInputShapeProperty[] = "sorvaneInputShape";
inline constexpr char sorvaneOpaqueBackdropProperty[] = "sorvaneOpaqueBackdrop";

// Builds the palette app on the host's messenger and returns its root view, owned by parent
// (or by the caller when parent is null). The app starts its handshake with the host at once.
// The messenger must outlive the view. Returns null when no QApplication exists.
SORVANE_APP_EXPORT QWidget* sorvaneCreateAppView(sorvane::channel::BinaryMessenger& messenger, QWidget* parent);

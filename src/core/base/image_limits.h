#pragma once

namespace sorvane {

// The most pixels per side of an image that any part of the system reads, decodes, recognises or
// lets a tool produce: inspection refuses larger images, the native actions decode at most this
// much, and the catalog's size and position options end here.
inline constexpr int maxImageSide = 16'384;

} // namespace sorvane

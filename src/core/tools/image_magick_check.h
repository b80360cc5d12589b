#pragma once

namespace sorvane {

// Whether ImageMagick 6's "convert", where the tool search finds it, really is ImageMagick: other
// packages install programs named convert too, and one of them must not stand in for "magick".
// Runs "convert -version" confined like every tool and looks for ImageMagick's version line. The
// answer is kept for the process's life, per file (a changed or replaced program is asked again);
// a run that fails to start is not kept, so a later call asks again.
bool convertIsImageMagick();

} // namespace sorvane

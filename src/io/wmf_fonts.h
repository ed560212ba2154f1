#pragma once
// libwmf draws nothing, not even a rectangle, until it has loaded a font for the standard
// PostScript names it maps metafile fonts to. We point those names at the system's fonts.

extern "C" {
#include <libwmf/api.h>
}

namespace kamiro {

// Sets the font folders and the PostScript name mapping in options and returns the flags to add
// to wmf_api_create's; 0 when the system offers no fonts (libwmf's own defaults then apply).
unsigned long useSystemFonts(wmfAPI_Options& options);

}  // namespace kamiro

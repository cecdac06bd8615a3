/* FreeType's options for this project: TrueType outlines from memory, rendered by the smooth rasteriser.
   Everything that would read files, the environment or compressed and colour fonts is left out. */
#ifndef QUOR_FTOPTION_H_
#define QUOR_FTOPTION_H_

#include <freetype/config/ftoption.h>

#undef FT_CONFIG_OPTION_ENVIRONMENT_PROPERTIES
#undef FT_CONFIG_OPTION_USE_LZW
#undef FT_CONFIG_OPTION_USE_ZLIB
#undef FT_CONFIG_OPTION_USE_PNG
#undef FT_CONFIG_OPTION_MAC_FONTS
#undef FT_CONFIG_OPTION_GUESSING_EMBEDDED_RFORK
#undef FT_CONFIG_OPTION_INCREMENTAL
#undef FT_CONFIG_OPTION_SVG
#undef TT_CONFIG_OPTION_BDF
#undef TT_CONFIG_OPTION_COLOR_LAYERS
/* Glyph names need the psnames module, which is not built; without this the sfnt module would call into it. */
#undef FT_CONFIG_OPTION_POSTSCRIPT_NAMES

#endif

/* FreeType's view of the C library in the firmware image: musl's strings, maths and setjmp, the pool behind
   malloc, and no files. Opening a font by path fails as a missing file; fonts are opened from memory. */
#ifndef QUOR_FTSTDLIB_H_
#define QUOR_FTSTDLIB_H_

#include <freetype/config/ftstdlib.h>

#undef FT_FILE
#undef ft_fclose
#undef ft_fopen
#undef ft_fread
#undef ft_fseek
#undef ft_ftell
#define FT_FILE void
#define ft_fopen( path, mode ) ( (void)( path ), (void)( mode ), (FT_FILE*)0 )
#define ft_fclose( file ) ( (void)( file ) )
#define ft_fread( buffer, size, count, file ) ( (void)( buffer ), (void)( file ), (size_t)0 )
#define ft_fseek( file, offset, whence ) ( (void)( file ), -1 )
#define ft_ftell( file ) ( (void)( file ), 0L )

#undef ft_getenv
#define ft_getenv( name ) ( (void)( name ), (char*)0 )

#endif

// stb's PNG writer, compiled here where no library of it exists (the Windows build's stb is its
// headers alone).
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

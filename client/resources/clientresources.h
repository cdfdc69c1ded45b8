#ifndef SCENARA_CLIENTRESOURCES_H
#define SCENARA_CLIENTRESOURCES_H

// Registers the compiled-in resources (":/qss/...", ":/image/..."); call once
// before the first use, as the linker keeps them only when referenced.
void InitClientResources();

#endif

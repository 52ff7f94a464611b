#pragma once
// The caches of textures (images, text lines, scaled copies) all keep a texture for as long
// as frames use it: drawing marks an entry retained, and at the end of each frame every entry
// that no frame asked for is destroyed and the marks are cleared.

#include <SDL.h>

namespace vl {

// `Map` maps keys to entries with the members `SDL_Texture* texture` and `bool retained`.
template <class Map>
void releaseUnretainedTextures(Map& entries) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (!it->second.retained) {
            SDL_DestroyTexture(it->second.texture);
            it = entries.erase(it);
        } else {
            it->second.retained = false;
            ++it;
        }
    }
}

}  // namespace vl

#pragma once
// Image textures for one renderer, decoded once per file and kept while the stage shows them.
//
// A frame retains every image it puts on the output; endFrame() releases the textures that no
// image retained during that frame, so a texture lives exactly as long as some image object on
// the stage names it. The file is the variant chooseImageVariant picks for the output's scale
// ("-@2", "-@4") among the files present in the asset folder. A file that is missing or cannot
// be decoded draws nothing and is reported once through the reporter.

#include <SDL.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace vl {

// The asset folder: $VL_ASSET_DIR, else the build's artwork folder.
std::filesystem::path assetDirectory();

class ImageCache {
public:
    using Reporter = std::function<void(const std::string& line)>;

    ImageCache(SDL_Renderer* renderer, std::filesystem::path assetDir, double scale, Reporter report);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The texture an image named `asset` is drawn with (null when the file is missing).
    SDL_Texture* retain(const std::string& asset);
    // The same image with every pixel white and the image's own opacity: what a group mask
    // is applied with.
    SDL_Texture* retainMask(const std::string& asset);
    // Releases every texture not retained since the last endFrame().
    void endFrame();

    // The file an asset is read from at this scale (relative to the asset folder).
    std::string fileFor(const std::string& asset);
    std::size_t loadedTextures() const { return m_textures.size(); }
    std::size_t decodes() const { return m_decodes; }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        bool retained = false;
    };
    SDL_Texture* retainEntry(const std::string& key, const std::string& asset, bool asMask);
    SDL_Surface* decode(const std::string& asset);

    SDL_Renderer* m_renderer;
    std::filesystem::path m_dir;
    double m_scale;
    Reporter m_report;
    std::map<std::string, std::string> m_files;  // asset name -> chosen file
    std::map<std::string, Entry> m_textures;     // by file (masks under "mask:" + file)
    std::set<std::string> m_missing;             // files already reported
    std::size_t m_decodes = 0;
};

}  // namespace vl

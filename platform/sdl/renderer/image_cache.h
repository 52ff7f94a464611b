#pragma once
// Image textures for one renderer, decoded once per file and kept while the stage shows them.
//
// An image is decoded when a frame has to draw it (retain), never sooner on the frame's own
// time. Before a frame draws, it names every image on the stage (keep): those it is about to
// draw and has no texture for are handed to worker threads at once, so that several decode
// side by side while the frame draws what it has; the others (hidden, see-through, off the
// screen) only when background decoding is on, and then after the images about to be drawn. A
// frame that draws an image a worker is reading waits for that one; a frame never waits for
// an image it does not draw. What a worker read for the background is made a texture between
// frames (upload). The headless shots leave background decoding off: a shot draws what shows
// and is done.
//
// A frame names every image on the stage; endFrame() releases the textures that no image
// named during that frame, so a texture lives exactly as long as some image object on the
// stage names it (reads that nothing names any more are dropped the same way). The file is the
// variant chooseImageVariant picks for the output's scale ("-@2", "-@4") among the files
// present in the asset folder. A file that is missing or cannot be decoded draws nothing and is
// reported once through the reporter.
//
// Memory: a texture is ARGB8888 (the format of every offscreen target the renderer draws into)
// and is filled without a whole converted copy beside it: the frame's own thread decodes a PNG
// a band of rows at a time straight into the texture (png_decoder.h; on the software renderer
// into the texture's own pixels), inflating the rows of one file after another into the same
// memory; a worker decodes into one ARGB8888 buffer that goes into the texture as it is and is
// freed at once. Pixels live in pixel blocks (pixel_memory.h), given back as soon as freed. The workers together
// hold at most kWorkerBytes of decoded pixels not yet made textures: a larger image about to be
// drawn is left to the frame's thread, and a larger one for the background is read only while
// the workers hold nothing else. Decoding side by side never costs much on top of the textures.

#include <SDL.h>

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/renderer/png_decoder.h"

namespace vl {

// The asset folder: $VL_ASSET_DIR, else the build's artwork folder.
std::filesystem::path assetDirectory();

class ImageCache {
public:
    using Reporter = std::function<void(const std::string& line)>;

    ImageCache(SDL_Renderer* renderer, std::filesystem::path assetDir, double scale, Reporter report,
               bool backgroundDecoding = false);
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The texture an image named `asset` is drawn with, decoded now when it has none yet (null
    // when the file is missing).
    SDL_Texture* retain(const std::string& asset);
    // The same image with every pixel white and the image's own opacity: what a group mask
    // is applied with.
    SDL_Texture* retainMask(const std::string& asset);
    // An image on the stage: its texture is kept. Without one, an image the frame is about to
    // draw (`drawSoon`) is handed to the workers; any other only with background decoding on.
    void keep(const std::string& asset, bool drawSoon = false);
    void keepMask(const std::string& asset, bool drawSoon = false);
    // Releases every texture not retained or kept since the last endFrame().
    void endFrame();

    // For a renderer that draws one frame and is done (a screenshot): an image's texture is
    // needed only until the frame has drawn the image for the last time. keep() with drawSoon
    // counts the draws to come; drawn() counts one off and says whether it was the last, after
    // which release() frees the texture at once rather than at the frame's end. A texture
    // asked for again after that is decoded again: never wrong, only slower.
    void setOneFrame(bool on) { m_oneFrame = on; }
    bool drawn(const std::string& asset);
    void release(const std::string& asset);
    // Between frames: makes textures of what the workers read. Returns how many it made.
    std::size_t upload();
    // Whether reads are queued or in hand (not yet textures).
    bool backgroundPending() const;

    // Decoded pixels the workers may hold at once, not yet textures.
    static constexpr std::size_t kWorkerBytes = 16u << 20;

    // The file an asset is read from at this scale (relative to the asset folder).
    std::string fileFor(const std::string& asset);
    std::size_t loadedTextures() const { return m_textures.size(); }
    // The pixels of the textures held now, and the most held at once so far.
    std::size_t textureBytes() const { return m_textureBytes; }
    std::size_t peakTextureBytes() const { return m_peakTextureBytes; }
    std::size_t decodes() const { return m_decodes; }

private:
    struct Entry {
        SDL_Texture* texture = nullptr;
        bool retained = false;
    };
    // Pixels a worker decoded, ARGB8888 w x h without gaps, in a pixel block (pixel_memory.h):
    // freed on the frame's thread after being made on a worker's, they go straight back rather
    // than into the allocator's pool of another thread.
    struct Pixels {
        Pixels(int width, int height);
        ~Pixels();
        Pixels(const Pixels&) = delete;
        Pixels& operator=(const Pixels&) = delete;
        Uint32* data = nullptr;  // null when it could not be mapped
        int w = 0, h = 0;
        std::size_t bytes = 0;
    };
    // A read for the workers: the texture's key and the file.
    struct Job {
        std::string key, file;
        bool asMask = false;
        bool soon = false;                // to be drawn by the frame being drawn
        std::size_t bytes = 0;            // its decoded size, from the file's header
        bool named = true;                // some image named it this frame
        bool started = false;             // a worker has taken it
        std::unique_ptr<Pixels> decoded;  // the worker's result (null: failed)
        std::string error;                // why the read failed
        bool done = false;                // the worker has finished with it
        bool dropped = false;             // no longer named: its result is thrown away
    };
    SDL_Texture* retainEntry(const std::string& key, const std::string& file, bool asMask);
    void keepEntry(const std::string& key, const std::string& file, bool asMask, bool soon);
    std::unique_ptr<Pixels> load(const std::string& file, std::string* why) const;
    // Takes the workers' job for `key` off the queue: its result when read, or when a worker is
    // reading it now, after waiting for it. False when there is no such job or it was not
    // started (then it is gone from the queue).
    bool takeJob(const std::string& key, std::unique_ptr<Pixels>* decoded, std::string* error);
    SDL_Texture* decodeInto(const std::string& key, const std::string& file, bool asMask);
    SDL_Texture* makeTexture(const std::string& key, const std::string& file, std::unique_ptr<Pixels> decoded,
                             bool asMask, const std::string& loadError);
    SDL_Texture* finishTexture(const std::string& key, const std::string& file, SDL_Texture* texture, bool ok,
                               bool opaque);
    Job* nextJob();
    void work();

    SDL_Renderer* m_renderer;
    std::filesystem::path m_dir;
    double m_scale;
    Reporter m_report;
    bool m_background;
    bool m_sideBySide;                           // more than one core: images about to be drawn go to the workers
    std::map<std::string, std::string> m_files;  // asset name -> chosen file
    std::map<std::string, Entry> m_textures;     // by file (masks under "mask:" + file)
    std::set<std::string> m_missing;             // files already reported
    std::size_t m_decodes = 0;
    std::size_t m_textureBytes = 0, m_peakTextureBytes = 0;
    // What the frame's thread inflates PNG rows into, one file after another; freed at the
    // frame's end.
    std::unique_ptr<PngDecoder::RowMemory> m_rowMemory;
    bool m_oneFrame = false;
    std::map<std::string, int> m_drawsToCome;  // one frame only: by file, draws counted by keep()

    // The workers' queue, shared under m_mutex: the images about to be drawn first, in drawing
    // order, then the rest. A worker takes the first job not started whose pixels fit beside
    // those held (kWorkerBytes; any one job when none are held) and reads it with the lock
    // released.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;        // to the workers: a job, pixels given up, or stop
    std::condition_variable m_doneSignal;  // to the frame thread: a job finished
    std::list<Job> m_jobs;                 // a list: a worker holds on to the job it reads
    std::size_t m_heldBytes = 0;           // of the jobs started and not yet taken
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

}  // namespace vl

#include "clinics/clinic_list_scene.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "clinics/back_key_return.h"
#include "clinics/clinic_detail.h"
#include "clinics/feed_reader.h"
#include "clinics/finder_screen.h"
#include "platform/services/feed_file.h"
#include "platform/services/http_client.h"
#include "platform/ui/fitted_text.h"
#include "platform/ui/list_view.h"
#include "platform/ui/paragraph.h"

namespace vl {

namespace {

constexpr ClinicState kStates[] = {
    {"RuduZUzodo", "RuduZUzodo", "FindChiroList_IL.rss", "/RSS_App/FindChiroList_IL.xml"},
    {"RuduZUzodo-KY", "RuduZUzodo-KY", "FindChiroList_KY.rss", "/RSS_App/FindChiroList_KY.xml"},
    {"RuduZUzodo-TX", "RuduZUzodo-TX", "FindChiroList_TX.rss", "/RSS_App/FindChiroList_TX.xml"},
};

// The feed file while its download is under way. When the download is abandoned (the app
// closes meanwhile) its completion is destroyed unrun, and with it this: the partial file is
// closed and removed, so no half a feed is left in the temporary directory.
struct PendingFeed {
    PendingFeed(std::filesystem::path p, FeedFileResult f) : path(std::move(p)), file(std::move(f)) {}
    ~PendingFeed() {
        if (keep) return;
        file.fd.reset();
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    std::filesystem::path path;
    FeedFileResult file;
    bool keep = false;  // the completion ran: the file is the reader's
};

constexpr double kTextLeft = 290;  // the heading's and the instructions' left edge
// What a line keeps clear of the screen's right edge: a glyph's side bearing and a phone's
// rounded corner. A line that ends closer counts as leaving the screen.
constexpr double kTextRightMargin = 4;

bool isBlankNotLineBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// One clinic list. Display, bottom to top:
//   finder furniture (background, back control, logo, copyright notice)
//   action picture (detail)        Find_Book.png, transparent until a clinic is chosen
//   list frame                     Find_ListBox.png 260 x 253, scaled 0.9, at (midX - 100, midY)
//   four hit areas (detail)
//   heading, instructions          paragraphs at 24 characters (fewer where a line would pass the
//                                  visible right edge), origins (290, 60) and (290, 150)
//   clinic name (detail)
//   dimmer, close button (detail)
//   list view                      left 31, top 60, 220 x 200, over the frame; only after a read
//
// Lifecycle:
//   loading   (module made)   settings saved with the state's AppResumes
//   fetching  (in createThen) the download; the runtime is held, so nothing else runs
//                             meanwhile, and the scene is handed over when it has ended
//   listed                    rows shown; the detail may show a clinic
//   failed                    the alert is up, no list view; "OK" leads to leaving
//   leaving                   a request for Spine is made or pending; clean() ends the scene
class ClinicListScene final : public SceneModule {
public:
    ClinicListScene(AppContext& ctx, const ClinicState& state) : m_ctx(ctx), m_state(state) {
        recordSceneForResume(ctx, state.resumeName);
    }

    std::shared_ptr<Group> create() override {
        // Only through createThen: the scene is ready when its download has ended.
        std::shared_ptr<Group> group;
        createThen([&group](std::shared_ptr<Group> g) { group = std::move(g); });
        return group;
    }

    void createThen(Ready ready) override {
        AppContext& ctx = m_ctx;
        Runtime& rt = ctx.runtime;
        const ContentMetrics& m = ctx.metrics;
        m_group = rt.newGroup(nullptr);
        Group& group = *m_group;
        std::weak_ptr<ClinicListScene> weak = self();

        FinderScreen screen = buildFinderScreen(ctx, group);
        screen.backControl->addTapListener([weak](const TapEvent&) {
            if (auto scene = weak.lock()) scene->leave();
            return true;
        });
        m_backControl = screen.backControl;

        m_detail = std::make_shared<ClinicDetail>(ctx);
        m_detail->buildPicture(group);

        auto frame = rt.newImage(&group, "Find_ListBox.png", 260, 253);
        frame->x = m.midX - 100;
        frame->y = m.midY;
        frame->xScale = frame->yScale = 0.9;

        m_detail->buildHitAreas(group);

        // Each wraps at 24 characters where that keeps all its lines on screen, at fewer only
        // where one would leave it; the two are judged separately, so a long word in the heading
        // does not shorten the instructions' lines.
        const double textRoom = m.edgeRight - kTextLeft - kTextRightMargin;
        const std::string headingText = "Scroll down to find the Meridell Wellness Center nearest you.";
        const ParagraphOptions headingStyle{.font = "Helvetica-Bold", .size = 16, .color = kFinderOrange};
        m_heading = newParagraph(rt, &group, headingText,
                                 charsThatFit(rt.measurer(), headingText, 24, textRoom, headingStyle), headingStyle);
        m_heading->x = kTextLeft;
        m_heading->y = 60;
        m_heading->role = Role::Heading;
        m_heading->accessibleName = headingText;
        const std::string instructionsText =
            "Tap the office location to get more information, book an appointment, and get driving directions.";
        const ParagraphOptions instructionsStyle{.font = "Helvetica", .size = 16, .color = Color{255, 255, 255, 255}};
        m_instructions = newParagraph(rt, &group, instructionsText,
                                      charsThatFit(rt.measurer(), instructionsText, 24, textRoom, instructionsStyle),
                                      instructionsStyle);
        m_instructions->x = kTextLeft;
        m_instructions->y = 150;
        m_instructions->role = Role::Text;
        m_instructions->accessibleName = instructionsText;

        m_detail->buildName(group);
        m_detail->buildOverlayItems(group);

        displayFeed(m_state.feedFileName, m_state.feedPath, [self = self(), ready = std::move(ready)] {
            self->m_ctx.device.setActivityIndicator(false);
            std::weak_ptr<ClinicListScene> weak = self;
            self->m_backKey.start(self->m_ctx.runtime, [weak] {
                if (auto scene = weak.lock()) {
                    scene->m_ctx.device.cancelWebOverlay();
                    scene->leave();
                }
            });
            ready(self->m_group);
        });
    }

    bool hasClean() const override { return true; }
    void clean() override { m_backKey.stop(); }

private:
    std::shared_ptr<ClinicListScene> self() { return std::static_pointer_cast<ClinicListScene>(shared_from_this()); }

    // Downloads the feed into its file and lists what the reader makes of it. A response with
    // a status outside 2xx is a failed download, whatever its body (a captive portal's XHTML
    // page, a server's error in XML would otherwise read as a list without clinics): the
    // alert. A transfer that broke off has what arrived read, which fails or lists what it
    // holds. `then` runs once the list (or the alert) is up.
    void displayFeed(const std::string& fileName, const std::string& feedPath, std::function<void()> then) {
        const auto& tempDir = m_ctx.directories.temporary();
        const std::string url = m_ctx.feedServer + feedPath;
        auto feed = std::make_shared<PendingFeed>(tempDir / fileName, openFeedFile(tempDir, fileName));
        if (!feed->file.fd.valid()) {
            // Without a file of our own there is nothing to read: whatever lies under that
            // name (an earlier download, something planted) is never handed to the reader.
            m_ctx.console.log("displayFeed: cannot open the feed file " + fileName + ": " + feed->file.error);
            feed->keep = true;
            showFeed(then);
            return;
        }
        const int fd = feed->file.fd.get();
        // While the download holds the app, the back control, the back key and the back
        // gesture give it up: the transfer is cancelled (its completion, and with it the
        // partial file, dropped unrun), the scene is handed over without a list, and its back
        // control's steps return to the chart.
        Runtime& rt = m_ctx.runtime;
        std::weak_ptr<ClinicListScene> weak = self();
        rt.heldBackControl = m_backControl;
        rt.onHeldBack = [weak, then] {
            auto scene = weak.lock();
            if (!scene) return;
            scene->endHeldBack();
            scene->m_ctx.console.log("displayFeed: download given up by a back step");
            scene->m_ctx.http.cancelAll();
            then();
            scene->leave();
        };
        m_ctx.http.get(url, fd, [self = self(), feed, fileName, url, then](HttpResult result) {
            self->endHeldBack();
            feed->keep = true;
            Console& console = self->m_ctx.console;
            const bool success = result.status >= 200 && result.status < 300;
            if (!result.completed)
                console.log("displayFeed: download of " + printableForLog(url) + " ended early: " + result.error);
            else if (!success)
                console.log("displayFeed: download of " + printableForLog(url) + " failed: " + result.error);
            if (!feed->file.fd.reset()) console.log("displayFeed: closing " + fileName + " failed");
            if (success || result.status == 0) self->m_records = self->processRSSFeed(fileName);
            if (!self->m_records)
                console.log("displayFeed: " + fileName + " holds no readable feed (status " +
                            std::to_string(result.status) + ", " + std::to_string(result.bytes) + " bytes)");
            self->showFeed(then);
        });
    }

    void endHeldBack() {
        m_ctx.runtime.onHeldBack = nullptr;
        m_ctx.runtime.heldBackControl.reset();
    }

    void showFeed(const std::function<void()>& then) {
        if (!m_records)
            failed();
        else
            makeListView();
        then();
    }

    std::optional<ClinicRecordList> processRSSFeed(const std::string& fileName) {
        return rss::feed(fileName, m_ctx.directories.temporary());
    }

    void failed() {
        AppContext& ctx = m_ctx;
        AlertRequest alert;
        alert.title = "We're Sorry.";
        alert.message =
            "Looks like there is a problem connecting to the internet. Please make sure you are connected to the "
            "internet.";
        alert.buttons = {"OK"};
        alert.onComplete = [&ctx](int) {
            ctx.device.setActivityIndicator(false);
            ctx.runtime.after(100, [&ctx] { ctx.scenes.openScene("Spine"); });
        };
        ctx.device.showAlert(std::move(alert));
    }

    // The list view over the frame: one 80-high row per record (row id = the record's number),
    // transparent white rows that turn white at 100/255 while pressed, clipped by the frame's
    // mask. A row reports its touch as soon as the finger lands ("press"); the detail follows
    // 120 ms later with the record at the selected row index as it is then, so of two rows
    // touched within 120 ms the second is shown. Releases and scrolls cause nothing.
    void makeListView() {
        std::weak_ptr<ClinicListScene> weak = self();
        ListViewOptions options;
        options.data.reserve(m_records->size());
        for (const ClinicRecord& record : *m_records) options.data.emplace_back(record.title().value_or(""));
        options.left = 31;
        options.top = 60;
        options.width = kClinicRowWidth;
        options.height = 200;
        options.rowHeight = 80;
        options.rowColor = Color{255, 255, 255, 0};
        options.rowPressedColor = Color{255, 255, 255, 100};
        options.maskImage = "Find_ListBox_MASK.png";
        // The clinic list's glide is damped hard: the speed falls to a fifth each frame.
        options.frictionPerFrame = 0.2;
        options.onRowRender = [weak](const ListViewRowContext& row) {
            auto scene = weak.lock();
            if (!scene || !scene->m_records || row.id < 1 ||
                static_cast<std::size_t>(row.id) > scene->m_records->size())
                return;
            drawClinicRow(row.runtime, row.group, (*scene->m_records)[static_cast<std::size_t>(row.id) - 1]);
        };
        options.onRowTouch = [weak](const ListViewRowEvent& event) {
            auto scene = weak.lock();
            if (!scene || event.phase != ListViewPhase::Press) return;
            scene->m_selectedRow = event.target.id;
            scene->m_ctx.runtime.after(120, [weak] {
                if (auto later = weak.lock()) later->clinicInfoDisplay();
            });
        };
        m_listView = ListView::create(m_ctx.runtime, m_group.get(), std::move(options));
        if (auto view = m_listView->view()) view->accessibleName = "Clinics";
    }

    // ClinicInfoDisplay: the detail for the record at the selected row index.
    void clinicInfoDisplay() {
        if (!m_records || m_selectedRow < 1 || static_cast<std::size_t>(m_selectedRow) > m_records->size()) return;
        m_detail->show((*m_records)[static_cast<std::size_t>(m_selectedRow) - 1]);
        m_heading->alpha = 0;
        m_instructions->alpha = 0;
    }

    // The back control's steps (also the back key's, after it has cancelled the overlay).
    void leave() {
        AppContext& ctx = m_ctx;
        if (ctx.device.webOverlay()) ctx.device.cancelWebOverlay();
        ctx.device.setActivityIndicator(true);
        if (m_listView) {
            m_listView->removeSelf();
            m_listView.reset();
        }
        ctx.runtime.after(100, [&ctx] { ctx.scenes.openScene("Spine"); });
    }

    AppContext& m_ctx;
    ClinicState m_state;
    std::shared_ptr<Group> m_group;
    std::shared_ptr<DisplayObject> m_backControl;
    std::shared_ptr<ClinicDetail> m_detail;
    std::shared_ptr<Group> m_heading;
    std::shared_ptr<Group> m_instructions;
    std::shared_ptr<ListView> m_listView;
    std::optional<ClinicRecordList> m_records;
    int m_selectedRow = 0;
    BackKeyReturn m_backKey;
};

}  // namespace

std::span<const ClinicState> clinicStates() { return kStates; }

SceneFactory clinicListSceneFactory(AppContext& context, const ClinicState& state) {
    return [&context, state] { return std::make_shared<ClinicListScene>(context, state); };
}

std::string firstBytes(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    const auto continuation = [&text](std::size_t i) { return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80; };
    // The first byte left out may continue a character begun before the limit: back up to
    // that character's first byte (at most three bytes back) and cut before it when the
    // character would not fit whole. Stray continuation bytes of broken text are cut as bytes.
    std::size_t start = maxBytes;
    while (start > 0 && maxBytes - start < 3 && continuation(start)) --start;
    if (start == maxBytes || continuation(start)) return std::string(text.substr(0, maxBytes));
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::string(text.substr(0, start + length > maxBytes ? start : maxBytes));
}

std::string normaliseRowText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            out.push_back('\n');
            ++i;
            while (i < text.size() && isBlankNotLineBreak(text[i])) ++i;
        } else if (isBlankNotLineBreak(c)) {
            out.push_back(' ');
            while (i < text.size() && isBlankNotLineBreak(text[i])) ++i;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

void drawClinicRow(Runtime& rt, Group& row, const ClinicRecord& record) {
    constexpr double kLeft = 12, kNameY = 20;
    // The name is shown whole: shrunk to the row's width down to the size of the address
    // beneath it, then wrapped to a second line, set a little higher so that it clears the
    // address.
    constexpr double kNameRoom = kClinicRowWidth - kLeft - 8, kWrappedNameY = 16;
    auto name = newFittedText(rt, &row, firstBytes(record.title().value_or(""), 36),
                              {.font = "Helvetica-Bold", .size = 18, .minSize = 12, .width = kNameRoom});
    name->color = Color{255, 255, 255, 255};
    name->setAnchor(0, 0.5);
    name->x = kLeft;
    name->y = name->isBox() ? kWrappedNameY : kNameY;

    auto location = rt.newTextBox(&row, normaliseRowText(firstBytes(record.description().value_or(""), 60)), kLeft, 0,
                                  200, 50, "Helvetica", 12);
    location->color = kFinderOrange;
    location->y = kNameY + 34;  // the box's reference point is its centre; x stays at 12 + 100

    auto telephone =
        rt.newText(&row, normaliseRowText(firstBytes(record.link().value_or(""), 36)), kLeft, 0, "Helvetica", 12);
    telephone->color = Color{200, 200, 200, 255};
    telephone->setAnchor(0, 0.5);
    telephone->x = kLeft;
    telephone->y = kNameY + 45;

    // Read out whole, each field on one line: name, address, telephone.
    std::string spoken;
    for (const auto& field : {record.title(), record.description(), record.link()}) {
        if (!field || field->empty()) continue;
        std::string text = normaliseRowText(*field);
        std::replace(text.begin(), text.end(), '\n', ' ');
        if (!spoken.empty()) spoken += ", ";
        spoken += text;
    }
    row.accessibleName = spoken;
}

}  // namespace vl

#include "platform/ui/list_view.h"

#include <cmath>

#include "platform/core/tween.h"

namespace vl {

namespace {
constexpr double kEpsilon = 1e-9;
}

const char* listViewPhaseName(ListViewPhase phase) {
    switch (phase) {
        case ListViewPhase::Press: return "press";
        case ListViewPhase::Release: return "release";
        case ListViewPhase::Cancel: return "cancelled";
    }
    return "?";
}

std::shared_ptr<ListView> ListView::create(Runtime& runtime, Group* parent, ListViewOptions options) {
    std::shared_ptr<ListView> list(new ListView(runtime, std::move(options)));
    list->build(parent);
    return list;
}

ListView::ListView(Runtime& runtime, ListViewOptions options) : m_runtime(runtime), m_options(std::move(options)) {
    if (m_options.rowWidth <= 0) m_options.rowWidth = m_options.width;
}

// The frame listener, if one is still registered, finds the list gone on its next frame and
// removes itself; nothing here needs the runtime.
ListView::~ListView() = default;

void ListView::build(Group* parent) {
    auto view = m_runtime.newGroup(parent);
    view->x = m_options.left;
    view->y = m_options.top;
    if (!m_options.maskImage.empty())
        view->mask = std::make_shared<GroupMask>(GroupMask{m_options.maskImage, m_options.width / 2,
                                                           m_options.height / 2, m_options.width, m_options.height});
    m_view = view;
    m_content = m_runtime.newGroup(view.get());

    const double rw = m_options.rowWidth, rh = m_options.rowHeight;
    int id = 0;
    for (const auto& text : m_options.data) {
        ++id;
        auto row = m_runtime.newGroup(m_content.get());
        row->y = (id - 1) * rh;
        std::shared_ptr<DisplayObject> background, pressed;
        if (!m_options.rowImage.empty()) {
            auto image = m_runtime.newImage(row.get(), m_options.rowImage, rw, rh);
            image->x = rw / 2;
            image->y = rh / 2;
            background = image;
            if (!m_options.rowPressedImage.empty()) {
                auto down = m_runtime.newImage(row.get(), m_options.rowPressedImage, rw, rh);
                down->x = rw / 2;
                down->y = rh / 2;
                down->isVisible = false;
                pressed = down;
            }
        } else if (m_options.rowColor) {
            auto rect = m_runtime.newRect(row.get(), 0, 0, rw, rh);
            rect->fill = *m_options.rowColor;
            background = rect;
        }
        m_backgrounds.push_back(background);
        m_pressedBackgrounds.push_back(pressed);
        // Read out as its text unless the row renderer names it otherwise.
        row->role = Role::ListItem;
        row->accessibleName = text;
        m_rows.push_back({id, text, row});
        if (m_options.onRowRender) m_options.onRowRender({m_runtime, *row, id, text, rw, rh});
    }
    m_contentHeight = rh * static_cast<double>(m_rows.size());
    // Scrolled to the end, the last row's bottom edge lies at top + height - bottom.
    m_minOffset = std::min(0.0, m_options.height - m_options.bottom - m_contentHeight);

    // The listener owns the list; the list holds the view only weakly (no cycle).
    auto self = shared_from_this();
    view->addTouchListener([self](const TouchEvent& event) { return self->onTouch(event); });
    view->role = Role::List;
    view->accessibleScroll = [weak = weak_from_this()](double dy) {
        if (auto list = weak.lock()) list->scrollBy(dy);
    };
}

void ListView::scrollBy(double dy) {
    if (m_touchId >= 0) return;  // a finger has the list
    stop();
    m_content->y = std::clamp(m_content->y - dy, m_minOffset, 0.0);
}

const ListViewRow* ListView::row(int id) const {
    if (id < 1 || static_cast<std::size_t>(id) > m_rows.size()) return nullptr;
    return &m_rows[static_cast<std::size_t>(id) - 1];
}

double ListView::contentY() const { return m_options.top + m_content->y; }

void ListView::removeSelf() {
    auto self = shared_from_this();  // dropping the listeners may drop the last owner
    stop();
    if (auto view = m_view.lock()) {
        if (m_runtime.focus() == view) m_runtime.setFocus(nullptr);
        view->removeListenersDeep();
        view->removeSelf();
    }
}

std::optional<Point> ListView::toView(Point contentPoint) const {
    auto view = m_view.lock();
    if (!view) return std::nullopt;
    const auto inverse = view->contentTransform().inverse();
    if (!inverse) return std::nullopt;
    return inverse->apply(contentPoint);
}

int ListView::rowAt(Point contentPoint) const {
    // Later rows draw on top, so look from the last one down.
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it) {
        const auto& group = *it->group;
        const Box slot = group.contentTransform().mapBox({0, 0, m_options.rowWidth, m_options.rowHeight});
        if (slot.united(group.contentBounds()).contains(contentPoint)) return it->id;
    }
    return 0;
}

bool ListView::beyondEnd() const { return m_content->y > kEpsilon || m_content->y < m_minOffset - kEpsilon; }

double ListView::clampedOffset() const { return std::clamp(m_content->y, m_minOffset, 0.0); }

// Finger travel moves the list one for one inside its range and at half speed beyond either
// end, split exactly where the list crosses an end.
void ListView::dragBy(double dy) {
    double offset = m_content->y;
    double rest = dy;
    // Beyond an end and moving back towards the range: half speed until the end is reached.
    if (offset > 0 && rest < 0) {
        const double toEnd = offset / kOverscrollFactor;  // finger travel back to the end
        if (-rest <= toEnd) {
            offset += rest * kOverscrollFactor;
            rest = 0;
        } else {
            offset = 0;
            rest += toEnd;
        }
    } else if (offset < m_minOffset && rest > 0) {
        const double toEnd = (m_minOffset - offset) / kOverscrollFactor;
        if (rest <= toEnd) {
            offset += rest * kOverscrollFactor;
            rest = 0;
        } else {
            offset = m_minOffset;
            rest -= toEnd;
        }
    }
    if (rest != 0) {
        if (offset > 0 || offset < m_minOffset) {
            // Beyond an end and moving further out.
            offset += rest * kOverscrollFactor;
        } else if (rest > 0) {
            const double room = -offset;
            offset = rest <= room ? offset + rest : (rest - room) * kOverscrollFactor;
        } else {
            const double room = offset - m_minOffset;
            offset = -rest <= room ? offset + rest : m_minOffset + (rest + room) * kOverscrollFactor;
        }
    }
    m_content->y = offset;
}

void ListView::setPressedLook(int rowId, bool pressed) {
    if (rowId < 1 || static_cast<std::size_t>(rowId) > m_rows.size()) return;
    const auto index = static_cast<std::size_t>(rowId) - 1;
    if (auto& down = m_pressedBackgrounds[index]) {
        down->isVisible = pressed;
        if (m_backgrounds[index]) m_backgrounds[index]->isVisible = !pressed;
    } else if (m_options.rowPressedColor && m_options.rowColor) {
        if (auto rect = std::dynamic_pointer_cast<RectObject>(m_backgrounds[index]))
            rect->fill = pressed ? *m_options.rowPressedColor : *m_options.rowColor;
    }
}

void ListView::report(ListViewPhase phase, int rowId, const TouchEvent& event) {
    const ListViewRow* target = row(rowId);
    if (!target) return;
    // Handlers may do anything, the list's removal included: they get a copy of the row.
    const ListViewRow copy = *target;
    const ListViewRowEvent rowEvent{phase, copy, event};
    if (m_options.onRowTouch) m_options.onRowTouch(rowEvent);
    if (phase == ListViewPhase::Release && m_options.onRowRelease) m_options.onRowRelease(rowEvent);
}

bool ListView::onTouch(const TouchEvent& event) {
    auto self = shared_from_this();
    auto view = m_view.lock();
    if (!view) return false;
    const Point point{event.x, event.y};

    if (event.phase == TouchPhase::Began) {
        if (m_motion == Motion::Dragging) {
            // A touch that lands while another drags takes over: the other one either lifts
            // unseen (an alert cut it off) or is a second finger, and following one finger at
            // a time never leaves the list stuck on a touch that will not end.
            setPressedLook(m_pressedRow, false);
            m_pressedRow = 0;
            m_motion = Motion::Idle;
            // The new touch may land off the list; it must not then stay beyond an end. When
            // it lands on the list, the landing below stops this spring-back at once.
            if (beyondEnd()) startSpringBack(m_runtime.now());
        }
        if (m_runtime.focus() == view) {
            // Delivered through our focus, so it may land anywhere.
            m_runtime.setFocus(nullptr);
            if (!view->contentBounds().contains(point)) return false;
        }
        const auto local = toView(point);
        if (!local) return false;
        if (!m_options.maskImage.empty() && !Box{0, 0, m_options.width, m_options.height}.contains(*local))
            return false;  // clipped away: not on screen
        // Landing stops a glide or a spring-back where it is.
        m_motion = Motion::Dragging;
        m_touchId = event.touchId;
        m_fingerY = local->y;
        m_speed = 0;
        m_sampleOffset = m_content->y;
        m_sampleTime = m_runtime.now();
        startFrames();
        m_runtime.setFocus(view);
        m_pressedRow = rowAt(point);
        if (m_pressedRow) {
            setPressedLook(m_pressedRow, true);
            report(ListViewPhase::Press, m_pressedRow, event);
        }
        return true;
    }

    if (m_motion != Motion::Dragging || event.touchId != m_touchId) return false;

    if (event.phase == TouchPhase::Moved) {
        if (const auto local = toView(point)) {
            dragBy(local->y - m_fingerY);
            m_fingerY = local->y;
        }
        // Once the finger has gone the press distance, the touch is a scroll for good.
        if (m_pressedRow && std::abs(event.y - event.yStart) >= kPressSlop) {
            const int was = m_pressedRow;
            m_pressedRow = 0;
            setPressedLook(was, false);
            report(ListViewPhase::Cancel, was, event);
        }
        return true;
    }

    // Ended or cancelled.
    if (m_runtime.focus() == view) m_runtime.setFocus(nullptr);
    m_touchId = -1;
    const int landed = m_pressedRow;
    m_pressedRow = 0;
    m_motion = Motion::Idle;
    if (landed) {
        setPressedLook(landed, false);
        const ListViewRow* target = row(landed);
        const bool inside = target && [&] {
            const auto& group = *target->group;
            const Box slot = group.contentTransform().mapBox({0, 0, m_options.rowWidth, m_options.rowHeight});
            return slot.united(group.contentBounds()).contains(point);
        }();
        if (inside && std::abs(event.y - event.yStart) < kPressSlop) {
            m_speed = 0;  // a chosen list does not glide
            report(ListViewPhase::Release, landed, event);
        } else {
            report(ListViewPhase::Cancel, landed, event);
        }
    }
    if (m_motion != Motion::Idle) return true;  // a handler started a new drag
    if (beyondEnd()) {
        startSpringBack(m_runtime.now());
    } else if (std::abs(m_speed) >= kStopSpeed) {
        m_motion = Motion::Gliding;
        m_lastFrameTime = m_runtime.now();
        startFrames();
    } else {
        m_speed = 0;
        stopFrames();
    }
    return true;
}

void ListView::onFrame(const FrameEvent& event) {
    const double t = event.time;
    switch (m_motion) {
        case Motion::Idle: stopFrames(); break;
        case Motion::Dragging: {
            // The speed is what the list moved over the last frame.
            const double dt = t - m_sampleTime;
            if (dt > 0) {
                m_speed = (m_content->y - m_sampleOffset) / dt;
                m_sampleOffset = m_content->y;
                m_sampleTime = t;
            }
            break;
        }
        case Motion::Gliding: {
            const double dt = t - m_lastFrameTime;
            m_lastFrameTime = t;
            m_content->y += m_speed * dt;
            m_speed *= m_options.frictionPerFrame;
            if (beyondEnd()) {
                startSpringBack(t);
            } else if (std::abs(m_speed) < kStopSpeed) {
                m_speed = 0;
                m_motion = Motion::Idle;
                stopFrames();
            }
            break;
        }
        case Motion::SpringingBack: {
            const double progress = (t - m_springStart) / kSpringBackMs;
            if (progress >= 1) {
                m_content->y = m_springTo;
                m_motion = Motion::Idle;
                stopFrames();
            } else {
                m_content->y = m_springFrom + (m_springTo - m_springFrom) * ease(Easing::OutQuad, progress);
            }
            break;
        }
    }
}

void ListView::startSpringBack(double now) {
    m_springFrom = m_content->y;
    m_springTo = clampedOffset();
    m_springStart = now;
    m_speed = 0;
    m_motion = Motion::SpringingBack;
    startFrames();
}

void ListView::stop() {
    if (m_motion == Motion::Dragging) setPressedLook(m_pressedRow, false);
    m_motion = Motion::Idle;
    m_speed = 0;
    m_pressedRow = 0;
    m_touchId = -1;
    stopFrames();
}

void ListView::startFrames() {
    if (m_frameListener) return;
    auto cell = std::make_shared<ListenerId>(0);
    std::weak_ptr<ListView> weak = weak_from_this();
    Runtime& runtime = m_runtime;
    *cell = runtime.addFrameListener([weak, cell, &runtime](const FrameEvent& event) {
        auto self = weak.lock();
        if (!self) {
            runtime.removeFrameListener(*cell);
            return;
        }
        self->onFrame(event);
    });
    m_frameListener = cell;
}

void ListView::stopFrames() {
    if (!m_frameListener) return;
    m_runtime.removeFrameListener(*m_frameListener);
    m_frameListener.reset();
}

}  // namespace vl

#include "spine/symptom_image.h"

#include "menus/menu_bar.h"
#include "spine/vertebra_catalogue.h"

namespace vl {

namespace {

struct ImagePose {
    double scale, x, y;
};

ImagePose smallPose(const ContentMetrics& m) { return {0.9, m.midX - 10, m.midY + 14}; }
ImagePose bigPose(const ContentMetrics& m) { return {1.4, m.midX - 10, m.midY - 100}; }

void tweenImage(SpineState& s, const ImagePose& pose) {
    s.ctx.runtime.tween(s.symptomImage, TweenSpec{.duration = kSymptomResizeMs,
                                                  .easing = Easing::InOutQuad,
                                                  .x = pose.x,
                                                  .y = pose.y,
                                                  .xScale = pose.scale,
                                                  .yScale = pose.scale});
}

void tweenShade(SpineState& s, double alpha) {
    s.ctx.runtime.tween(s.dimLayer,
                        TweenSpec{.duration = kSymptomResizeMs, .easing = Easing::InOutQuad, .alpha = alpha});
}

// Sets symptomBig 500 ms from now, as long as the image that asked is still the current one:
// a selection meanwhile has put a new small image there with the flag false, and a late
// change must not call that one big.
void setFlagLater(SpineState& s, bool big) {
    std::weak_ptr<SpineState> weak = s.weak_from_this();
    std::weak_ptr<ImageObject> image = s.symptomImage;
    s.ctx.runtime.after(kSymptomFlagMs, [weak, image, big] {
        auto state = weak.lock();
        if (state && !image.expired() && state->symptomImage == image.lock()) state->symptomBig = big;
    });
}

void attachBackgroundHitNil(SpineState& s) {
    // backgroundHitNil: the shade absorbs every touch and tap and does nothing else.
    s.symptom->backgroundHitNil.attach(
        s.dimLayer, [](const TouchEvent&) { return true; }, [](const TapEvent&) { return true; });
}

}  // namespace

void makeSymptomImage(SpineState& s, const std::string& id) {
    Runtime& rt = s.ctx.runtime;
    if (!s.symptom) s.symptom = std::make_shared<SymptomParts>();
    if (s.symptomImage) {
        // A finger dragging the old image must not keep the touch focus on an object that is
        // gone from the screen.
        if (rt.focus() == s.symptomImage) rt.setFocus(nullptr);
        s.symptomImage->removeSelf();
    }
    s.symptomImage =
        rt.newImage(s.localGroup.get(), "Symptom_" + id + ".png", kSymptomImageSize.width, kSymptomImageSize.height);
    s.symptomImage->name = "symptomImage";
    s.symptomImage->role = Role::Button;
    s.symptomImage->accessibleName = "Symptom picture for " + id;
    const ImagePose pose = smallPose(s.ctx.metrics);
    s.symptomImage->x = pose.x;
    s.symptomImage->y = pose.y;
    s.symptomImage->xScale = pose.scale;
    s.symptomImage->yScale = pose.scale;
}

void attachSymptomToggle(SpineState& s) {
    std::weak_ptr<SpineState> weak = s.weak_from_this();
    s.symptom->toggle.attach(s.symptomImage, nullptr, [weak](const TapEvent&) {
        auto state = weak.lock();
        return state ? toggleSymptomSize(*state) : false;
    });
}

bool toggleSymptomSize(SpineState& s) {
    SymptomParts& p = *s.symptom;
    std::weak_ptr<SpineState> weak = s.weak_from_this();
    if (!s.symptomBig) {
        setFlagLater(s, true);  // SymptomImageDelayTrue
        if (s.menus) MenusGoAway(*s.menus);
        p.drag.attach(
            s.symptomImage,
            [weak](const TouchEvent& e) {
                auto state = weak.lock();
                return state ? dragSymptom(*state, e) : false;
            },
            nullptr);
        attachBackgroundHitNil(s);
        s.dimLayer->toFront();
        s.symptomImage->toFront();
        tweenImage(s, bigPose(s.ctx.metrics));
        // Started after the fade-out that MenusGoAway begins, so it prevails: the shade ends
        // at 0.7.
        tweenShade(s, kShadeAlpha);
        ++p.enlargements;
    } else {
        setFlagLater(s, false);  // SymptomImageDelayFalse
        p.drag.detach();
        p.backgroundHitNil.detach();
        tweenImage(s, smallPose(s.ctx.metrics));
        tweenShade(s, 0);
        // delayRemoveBackgroundNil: detach once more when the shade is nearly clear. An
        // enlargement made in between (of a new image after a selection) keeps its own.
        const unsigned enlargementsNow = p.enlargements;
        s.ctx.runtime.after(kBackgroundNilDetachMs, [weak, enlargementsNow] {
            auto state = weak.lock();
            if (state && state->symptom->enlargements == enlargementsNow) state->symptom->backgroundHitNil.detach();
        });
    }
    return true;
}

bool dragSymptom(SpineState& s, const TouchEvent& e) {
    Runtime& rt = s.ctx.runtime;
    const std::shared_ptr<ImageObject>& image = s.symptomImage;
    const bool focused = image && rt.focus() == image;
    const bool finishing = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled;
    if (!s.symptomBig) {
        // A drag under way when the image started shrinking still gives the focus back.
        if (focused && finishing) rt.setFocus(nullptr);
        return false;
    }
    switch (e.phase) {
        case TouchPhase::Began:
            image->toFront();
            rt.setFocus(image);
            s.symptom->dragOffset = e.y - image->y;
            break;
        case TouchPhase::Moved:
            if (focused) image->y = e.y - s.symptom->dragOffset;
            break;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!focused) break;
            rt.setFocus(nullptr);
            if (image->y < kSymptomTopBound)
                rt.tween(image,
                         TweenSpec{
                             .duration = kSymptomBounceMs, .easing = Easing::InOutQuad, .y = s.ctx.metrics.midY - 100});
            else if (image->y > kSymptomLowBound)
                rt.tween(
                    image,
                    TweenSpec{.duration = kSymptomBounceMs, .easing = Easing::InOutQuad, .y = s.ctx.metrics.midY + 80});
            break;
    }
    return true;
}

}  // namespace vl

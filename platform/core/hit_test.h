#pragma once
// Hit testing: which objects are offered an event at a content point, in order.
//
// An object can take an event only if it and every ancestor is visible, and for itself and
// every ancestor its alpha is above 0 or it or an ancestor is marked hit-testable. Shapes are
// hit exactly through the inverse of the full transform, so a rotated hit area inside a
// mirrored, scaled group is hit where it is drawn. Groups have no shape of their own: a group
// is hit when something inside it is.
//
// Offer order: leaves are visited front to back (topmost first); each hit leaf is followed by
// its ancestors that were not offered yet, then come the objects beneath. Only objects for
// which `wants` says yes (those with a listener of the event's kind) are listed.
//
//   stage
//   ├── back (image)          a tap on the overlap of `back` and `b` is offered to:
//   └── g (group)               b, g, back
//       ├── a (rect)
//       └── b (rect)

#include <functional>
#include <vector>

#include "platform/core/display_object.h"

namespace vl {

std::vector<DisplayObject*> hitCandidates(Group& stage, Point p,
                                          const std::function<bool(const DisplayObject&)>& wants);

// The same list for the objects with a touch (or tap) listener. A part of the tree that holds
// no such listener, under no ancestor that has one, could only offer objects that do not want
// the event, so it is passed over without being visited: the same list, in the same order.
enum class HitEvent { Touch, Tap };
std::vector<DisplayObject*> hitCandidates(Group& stage, Point p, HitEvent event);

// Whether the object passes the visibility and opacity rule right now (listeners or not).
bool passesHitRule(const DisplayObject& object);

}  // namespace vl

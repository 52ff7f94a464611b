#include "platform/headless/recording_device.h"

namespace vl {

void RecordingDevice::showAlert(AlertRequest alert) {
    // One alert at a time: no part of the app asks for a second while one shows, so a newer
    // request simply replaces the older.
    announce(alert.message.empty() ? alert.title : alert.title + ": " + alert.message);
    m_alert = std::move(alert);
}

bool RecordingDevice::pressAlertButton(int index) {
    if (!m_alert || index < 1 || index > static_cast<int>(m_alert->buttons.size())) return false;
    auto done = std::move(m_alert->onComplete);
    m_alert.reset();
    if (done) done(index);
    return true;
}

}  // namespace vl

#pragma once
// Drives the row of one kind of port device (motor, touch LED, ...): shows how many are
// connected and how many of them need an update.

#include "gui/Component.h"

class I2CComponent : public Component {
public:
    I2CComponent(wxStaticText* versionLabel, wxStaticBitmap* statusIcon, wxStaticText* statusLabel,
                 wxButton* updateButton, wxMenuItem* fromFileItem, wxMenuItem* reinstallItem);

    // count: devices of the kind connected; secondText: how many need an update, as decimal
    // text; firstText is not used.
    void SetState(int state, int count, const std::string& firstText, const std::string& secondText) override;
};

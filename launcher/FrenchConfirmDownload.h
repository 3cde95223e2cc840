#pragma once

#include "launcher/ConfirmDownload.h"

// The confirmation dialog with the French template, ids and texts.
class CFrenchConfirmDownload : public CConfirmDownload
{
    Q_OBJECT
public:
    explicit CFrenchConfirmDownload(QWidget *parent = nullptr);
};

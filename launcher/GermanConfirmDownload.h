#pragma once

#include "launcher/ConfirmDownload.h"

// The confirmation dialog with the German template, ids and texts.
class CGermanConfirmDownload : public CConfirmDownload
{
    Q_OBJECT
public:
    explicit CGermanConfirmDownload(QWidget *parent = nullptr);
};

#pragma once

#include "dialogs/options/OptionsPage.h"
#include "store/Settings.h"

#include <functional>

class QComboBox;

// The proxy page: an HTTP and an FTP proxy, each with an optional login (the
// passwords are masked), the FTP proxy's login method, passive mode, and
// copying a proxy from the system's settings.
class CProxyOptionsDialog : public COptionsPage
{
    Q_OBJECT
public:
    static constexpr unsigned int kTemplate = 150;

    CProxyOptionsDialog(PROXY_OPTIONS &values, QWidget *parent);
    void ShowValues() override;
    void ReadValues() override;

    // Where the system's proxy text comes from (CSystemProxy by default).
    void SetSystemProxySource(std::function<QString()> source) { m_systemProxy = std::move(source); }
    // The copy buttons: HTTP (true) or FTP.
    void CopySystemProxy(bool bHttp);

private:
    void UpdateEnabling();

    PROXY_OPTIONS &m_values;
    QComboBox *m_ftpType = nullptr;
    std::function<QString()> m_systemProxy;
};

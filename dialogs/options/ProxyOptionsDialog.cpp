/*
 * Edits the HTTP and FTP proxy settings with two nearly identical groups of controls, described by
 * two id tables so that the same code serves both. ShowValues and ReadValues move the data between
 * m_values and the widgets, and UpdateEnabling greys out controls according to m_values. Because
 * it looks at the record and not at the widgets, a click must be read back before the enabling is
 * updated. The FTP type is the exception: its combo box writes to the record directly.
 */
#include "dialogs/options/ProxyOptionsDialog.h"

#include "dialogs/options/SystemProxy.h"
#include "util/LanguageText.h"
#include "util/ResourceIds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The controls of one proxy, by role.
struct PROXY_IDS
{
    unsigned int enable, host, port, login, user, password, copy;
};
// Filled by position in the order of PROXY_IDS, where copy comes last; that is why 1059 stands
// after 1062 and, for FTP, 1066 after 1070.
constexpr PROXY_IDS kHttp = {1056, 1057, 1058, 1060, 1061, 1062, 1059};
constexpr PROXY_IDS kFtp = {1063, 1064, 1065, 1068, 1069, 1070, 1066};
constexpr unsigned int kFtpType = 1067;
constexpr unsigned int kPassive = 1071;
// Labels shared by the two proxies.
constexpr unsigned int kLabelHost = 1104, kLabelPort = 1105, kLabelUser = 1106, kLabelPassword = 1107;
constexpr unsigned int kLabelFtpType = 1108;

} // namespace

CProxyOptionsDialog::CProxyOptionsDialog(PROXY_OPTIONS &values, QWidget *parent)
    : COptionsPage(kTemplate, 285, 159, parent)
    , m_values(values)
    , m_systemProxy(&CSystemProxy::SystemProxyText)
{
    // Iterates over pointers, so the current proxy can be recognised by comparing addresses with
    // kFtp and kHttp below.
    for (const PROXY_IDS *ids : {&kHttp, &kFtp}) {
        auto *grid = new QGridLayout;
        grid->addWidget(MakeCheck(ids->enable), 0, 0, 1, 4);
        grid->addWidget(new QLabel(Text(kLabelHost), this), 1, 0);
        grid->addWidget(MakeEdit(ids->host), 1, 1);
        grid->addWidget(new QLabel(Text(kLabelPort), this), 1, 2);
        grid->addWidget(MakeNumber(ids->port, 0, 65535), 1, 3);
        grid->addWidget(MakeCheck(ids->login), 2, 0, 1, 2);
        grid->addWidget(MakeButton(ids->copy), 2, 2, 1, 2);
        grid->addWidget(new QLabel(Text(kLabelUser), this), 3, 0);
        grid->addWidget(MakeEdit(ids->user), 3, 1, 1, 3);
        grid->addWidget(new QLabel(Text(kLabelPassword), this), 4, 0);
        QLineEdit *password = MakeEdit(ids->password);
        password->setEchoMode(QLineEdit::Password);
        grid->addWidget(password, 4, 1, 1, 3);
        grid->setColumnStretch(1, 1);
        if (ids == &kFtp) {
            m_ftpType = Add(kFtpType, new QComboBox(this));
            // The position in this list is the value stored in FtpType, so the order of the three
            // texts must not change.
            for (unsigned int text : {487u, 488u, 489u})
                m_ftpType->addItem(CLanguageText::Load(text));
            grid->addWidget(new QLabel(Text(kLabelFtpType), this), 5, 0);
            grid->addWidget(m_ftpType, 5, 1, 1, 3);
        }
        Body()->addLayout(grid);
        Body()->addSpacing(10);
        // Copied into the lambda as a plain bool, since the loop variable is gone by the time the
        // button is clicked.
        const bool bHttp = ids == &kHttp;
        connect(static_cast<QPushButton *>(Control(ids->copy)), &QPushButton::clicked, this,
                [this, bHttp] { CopySystemProxy(bHttp); });
        for (unsigned int id : {ids->enable, ids->login})
            connect(static_cast<QCheckBox *>(Control(id)), &QCheckBox::clicked, this, [this] {
                // Reads the whole page, not just the clicked box. That brings the new state into
                // m_values for UpdateEnabling and takes any typed text along.
                ReadValues();
                UpdateEnabling();
            });
    }
    Body()->addWidget(MakeCheck(kPassive));
    Body()->addStretch(1);
    // activated comes from a choice by the user and not from setCurrentIndex, so ShowValues
    // neither changes FtpType nor enables Apply through it.
    connect(m_ftpType, &QComboBox::activated, this, [this](int index) {
        m_values.FtpType = uint32_t(index);
        MarkChanged();
    });
}

void CProxyOptionsDialog::ShowValues()
{
    const auto show = [this](const PROXY_IDS &ids, uint32_t enabled, const QString &host, uint32_t port,
                             uint32_t login, const QString &user, const QString &password) {
        static_cast<QCheckBox *>(Control(ids.enable))->setChecked(enabled != 0);
        static_cast<QLineEdit *>(Control(ids.host))->setText(host);
        // The spin box limits the port to 0 to 65535: a stored 70000 shows as 65535, and the next
        // ReadValues writes that back.
        static_cast<QSpinBox *>(Control(ids.port))->setValue(int(port));
        static_cast<QCheckBox *>(Control(ids.login))->setChecked(login != 0);
        static_cast<QLineEdit *>(Control(ids.user))->setText(user);
        static_cast<QLineEdit *>(Control(ids.password))->setText(password);
    };
    const PROXY_OPTIONS &v = m_values;
    show(kHttp, v.HttpEnabled, v.HttpProxy, v.HttpPort, v.HttpLogin, v.HttpUsername, v.HttpPassword);
    show(kFtp, v.FtpEnabled, v.FtpProxy, v.FtpPort, v.FtpLogin, v.FtpUsername, v.FtpPassword);
    // An FtpType of 3 or more shows the first entry, but the stored number stays until the user
    // picks one, as ReadValues does not touch it.
    m_ftpType->setCurrentIndex(v.FtpType < 3 ? int(v.FtpType) : 0);
    static_cast<QCheckBox *>(Control(kPassive))->setChecked(v.PasvMode != 0);
    UpdateEnabling();
}

// Switches are stored as exactly 0 or 1, so any other non-zero value becomes 1. Disabled fields
// are read as well, so switching a proxy off keeps its host, port and log-in.
void CProxyOptionsDialog::ReadValues()
{
    const auto read = [this](const PROXY_IDS &ids, uint32_t &enabled, QString &host, uint32_t &port,
                             uint32_t &login, QString &user, QString &password) {
        enabled = static_cast<QCheckBox *>(Control(ids.enable))->isChecked() ? 1 : 0;
        host = static_cast<QLineEdit *>(Control(ids.host))->text();
        port = uint32_t(static_cast<QSpinBox *>(Control(ids.port))->value());
        login = static_cast<QCheckBox *>(Control(ids.login))->isChecked() ? 1 : 0;
        user = static_cast<QLineEdit *>(Control(ids.user))->text();
        password = static_cast<QLineEdit *>(Control(ids.password))->text();
    };
    PROXY_OPTIONS &v = m_values;
    read(kHttp, v.HttpEnabled, v.HttpProxy, v.HttpPort, v.HttpLogin, v.HttpUsername, v.HttpPassword);
    read(kFtp, v.FtpEnabled, v.FtpProxy, v.FtpPort, v.FtpLogin, v.FtpUsername, v.FtpPassword);
    v.PasvMode = static_cast<QCheckBox *>(Control(kPassive))->isChecked() ? 1 : 0;
}

void CProxyOptionsDialog::UpdateEnabling()
{
    // User and password need both switches. With the proxy on and log-in off, host, port, the
    // log-in box and the copy button are usable while user and password are grey; with the proxy
    // off, the whole group is grey except its enable box.
    const auto enable = [this](const PROXY_IDS &ids, bool on, bool login) {
        for (unsigned int id : {ids.host, ids.port, ids.login, ids.copy})
            Control(id)->setEnabled(on);
        Control(ids.user)->setEnabled(on && login);
        Control(ids.password)->setEnabled(on && login);
    };
    enable(kHttp, m_values.HttpEnabled != 0, m_values.HttpLogin != 0);
    enable(kFtp, m_values.FtpEnabled != 0, m_values.FtpLogin != 0);
    m_ftpType->setEnabled(m_values.FtpEnabled != 0);
}

void CProxyOptionsDialog::CopySystemProxy(bool bHttp)
{
    MarkChanged();
    // Saves unapplied edits into m_values first, because the ShowValues at the end refills each
    // widget and would otherwise overwrite them.
    ReadValues();
    // An unset m_systemProxy counts as an empty text. The prefix and the number, 8080 or 21,
    // depend on which copy button was clicked.
    const CSystemProxy::COPY copy =
        CSystemProxy::Parse(m_systemProxy ? m_systemProxy() : QString(),
                            bHttp ? QStringLiteral("http=") : QStringLiteral("ftp="), bHttp ? 8080 : 21);
    // Returns before the host and port are assigned, so they keep what the user had entered.
    if (!copy.bFound) {
        Message(this, CLanguageText::Load(text_ids::kTextNoProxyIsSetIn), QMessageBox::Information);
        return;
    }
    (bHttp ? m_values.HttpProxy : m_values.FtpProxy) = copy.strHost;
    (bHttp ? m_values.HttpPort : m_values.FtpPort) = copy.nPort;
    // Only host and port of the chosen proxy were replaced; the other fields reappear with the
    // values read above.
    ShowValues();
}

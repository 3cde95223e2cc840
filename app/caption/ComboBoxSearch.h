#pragma once

#include <QComboBox>
#include <functional>

// The web-search box of the download window's tool bar: an editable box whose
// text is searched on the search portal in the desktop's web browser (not the
// program's own). Its history lists the searched texts, each once.
class CComboBoxSearch : public QComboBox
{
    Q_OBJECT
public:
    // Opens an address; by default the desktop's web browser.
    using Opener = std::function<bool(const QString &address)>;

    explicit CComboBoxSearch(QWidget *parent = nullptr);

    // Text 306 for type 0 (web), 353 for type 1 (video), empty otherwise.
    static QString GetPlaceholder(int type);
    // Searches the trimmed text: type 1 when the request is 1, else the box's
    // own type (0). Returns the address it opened; empty when the portal is no
    // web address (nothing is opened then).
    QString RunSearch(int request);
    void SetOpener(Opener opener) { m_opener = std::move(opener); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_searchType = 0;
    Opener m_opener;
};

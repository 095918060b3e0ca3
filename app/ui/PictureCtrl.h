#pragma once
// A picture control: a picture that the owning view sets, drawn white-framed with its aspect kept,
// or the control's text centred when there is none.
#include <QImage>
#include <QRect>
#include <QWidget>

class CPictureCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CPictureCtrl(QWidget* parent = nullptr) : QWidget(parent) {}

    void SetPicture(const QImage* picture);   // null: no picture; the image stays the view's
    const QImage* picture() const { return m_pPicture; }
    void SetWindowText(const QString& text);
    QString windowText() const { return m_strText; }

    // Where a picture of `picture` size is drawn in a client area of `client` size: margins of a
    // 25th of the client's width and height (at least 2), the aspect ratio kept, centred.
    static QRect PictureRect(QSize client, QSize picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QImage* m_pPicture = nullptr;
    QString m_strText;
};

#pragma once
// A picture control: a picture that the owning view sets, drawn white-framed with its aspect kept,
// or the control's text centred when there is none. The control keeps its own copy of the picture
// (QImage shares the pixels), so whatever frees the record the picture came from, a repaint draws
// what was set.
#include <QImage>
#include <QRect>
#include <QWidget>

class CPictureCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CPictureCtrl(QWidget* parent = nullptr) : QWidget(parent) {}

    void SetPicture(const QImage& picture);   // a null image: no picture
    void ResetPicture() { SetPicture(QImage()); }
    const QImage& picture() const { return m_picture; }
    void SetWindowText(const QString& text);
    QString windowText() const { return m_strText; }
    // A frame line around the control (a bordered static control).
    void SetBorder(bool on)
    {
        m_bBorder = on;
        update();
    }

    // Where a picture of `picture` size is drawn in a client area of `client` size: margins of a
    // 25th of the client's width and height (at least 2), the aspect ratio kept, centred.
    static QRect PictureRect(QSize client, QSize picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    QString m_strText;
    bool m_bBorder = false;
};

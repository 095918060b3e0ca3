#pragma once
// Column descriptor of a detailed position line: the view fills one per column
// (PrepareDrawLineInitElems) and CDrawLine builds its measured cells from them.
#include <QImage>
#include <QString>

// A set of bitmap resources: the strip of a bitmap id, a null image when it has none.
using HBitmapModule = QImage (*)(int bitmapId);

enum DrawElemKind { DrawElemText = 0, DrawElemImage = 1 };
enum DrawElemAlign { DrawAlignLeft = 0, DrawAlignCentre = 1, DrawAlignRight = 2 };
// Text output options, the values of the Windows text output call.
enum DrawTextOption { DrawTextOpaque = 2, DrawTextClipped = 4 };
// Comparison kinds of a column when the list is sorted by it.
enum CompareKind { CompareKindBytes = 1, CompareKindNoCase = 2, CompareKindDesignation = 3, CompareKindDateTime = 4 };

struct CDrawElemDesc {
    int m_nKind = DrawElemText;
    int m_nBitmap = 0;                    // image: bitmap id of the strip
    int m_nImages = 0;                    // image: number of pictures in the strip
    HBitmapModule m_hModule = nullptr;    // image: null = the application's bitmaps
    int m_nWidth = 0;                     // text: width in characters
    int m_nOutOptions = DrawTextClipped;  // text
    double m_dMarginFactor = 0.5;         // margin as a multiple of the font's widest character
    int m_nAlign = DrawAlignLeft;
    QString m_szTitle;
    int m_nCompare = CompareKindBytes;
};

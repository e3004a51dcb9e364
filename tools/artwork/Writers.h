#pragma once

// Small writers of the resource formats: 24-bit uncompressed BMP, ICO and CUR (32-bit images
// with an AND mask). Their bytes depend only on the pixels, so a rerun writes the same files.

#include <QByteArray>
#include <QImage>
#include <QPoint>

#include <vector>

namespace artwork {

QByteArray WriteBmp(const QImage& image);
// Sizes up to 256; each image square or not, ARGB.
QByteArray WriteIco(const std::vector<QImage>& images);
QByteArray WriteCur(const QImage& image, QPoint hotSpot);

}  // namespace artwork

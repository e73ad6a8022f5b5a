#include "recording/conversion/audiocontainer.h"

#include <QByteArray>
#include <QFile>

namespace quendel {

namespace {

bool isMpegAudioFrame(const QByteArray &head)
{
    // Frame sync (11 bits set), a known version and a layer.
    return head.size() >= 2 && quint8(head[0]) == 0xFF && (quint8(head[1]) & 0xE0) == 0xE0
        && (quint8(head[1]) & 0x18) != 0x08 && (quint8(head[1]) & 0x06) != 0;
}

} // namespace

std::optional<QString> audioContainerOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(12);
    const auto at = [&](qsizetype offset, const char *magic) {
        return head.mid(offset, qsizetype(qstrlen(magic))) == magic;
    };
    if ((at(0, "RIFF") || at(0, "RF64")) && at(8, "WAVE"))
        return QStringLiteral("wav");
    if (at(0, "caff"))
        return QStringLiteral("caf");
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC")))
        return QStringLiteral("aiff");
    if (at(0, "OggS"))
        return QStringLiteral("ogg");
    if (at(0, "fLaC"))
        return QStringLiteral("flac");
    if (at(4, "ftyp"))
        return QStringLiteral("mov");
    if (at(0, "\x1A\x45\xDF\xA3"))
        return QStringLiteral("matroska");
    if (at(0, "ID3") || isMpegAudioFrame(head))
        return QStringLiteral("mp3");
    return std::nullopt;
}

} // namespace quendel

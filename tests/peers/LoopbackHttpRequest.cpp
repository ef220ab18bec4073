/*
 * Cuts HTTP requests off the front of a growing receive buffer, one per call, by finding the blank
 * line and then counting off the Content-Length bytes behind it.
 */
#include "peers/LoopbackHttpRequest.h"

#include <QList>

bool LoopbackHttpRequest::takeFrom(QByteArray& buffer, LoopbackHttpRequest* request)
{
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    LoopbackHttpRequest read;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    read.method = first.value(0);
    read.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        if (colon > 0)
            read.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    // A request without this header yields an empty value, which converts to 0, so it is complete
    // at its blank line.
    const qsizetype length = read.headers.value("content-length").toLongLong();
    if (buffer.size() < end + 4 + length)
        return false;
    read.body = buffer.mid(end + 4, length);
    buffer.remove(0, end + 4 + length);
    *request = read;
    return true;
}

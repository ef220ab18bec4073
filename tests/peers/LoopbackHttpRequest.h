#pragma once

#include <QByteArray>
#include <QMap>

// One HTTP/1.1 request as the loopback peers read it.
struct LoopbackHttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // lower-case names
    QByteArray body;

    // Takes one whole request (head and Content-Length body) from the front of `buffer`; false, with the
    // buffer untouched, while it has not all arrived.
    static bool takeFrom(QByteArray& buffer, LoopbackHttpRequest* request);
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

// One HTTP request to a peer (back office, e-invoicing provider, print server), sent by BoundedReply, the
// body with its Content-Length.
struct PeerRequest {
    QUrl url;
    QByteArray verb = QByteArrayLiteral("GET");
    // Sent as they stand, in this order; Host, Content-Length and Connection are the sender's. A name or value
    // holding a line break keeps the request from being sent.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    PeerRequest() = default;
    explicit PeerRequest(const QUrl& u) : url(u) {}

    void setRawHeader(const QByteArray& name, const QByteArray& value)
    {
        for (auto& header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
                header.second = value;
                return;
            }
        }
        headers.append({name, value});
    }
    QByteArray rawHeader(const QByteArray& name) const
    {
        for (const auto& header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                return header.second;
        }
        return {};
    }
    static PeerRequest postJson(const QUrl& url, const QByteArray& json)
    {
        PeerRequest request(url);
        request.verb = QByteArrayLiteral("POST");
        request.setRawHeader("Content-Type", "application/json");
        request.body = json;
        return request;
    }
};

// Owns a result-buffer chain for the length of a test, with readers of its groups.
#pragma once
#include "cadhost/adscodes.h"

#include <string>

struct Chain {
    resbuf* rb = nullptr;
    explicit Chain(resbuf* r) : rb(r) {}
    ~Chain() { acutRelRb(rb); }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
    // The nth group of the code (counting from 0), or null.
    const resbuf* find(int code, int nth = 0) const
    {
        for (const resbuf* r = rb; r; r = r->rbnext)
            if (r->restype == code && nth-- == 0) return r;
        return nullptr;
    }
    std::string str(int code, int nth = 0) const
    {
        const resbuf* r = find(code, nth);
        return r && r->resval.rstring ? r->resval.rstring : "<none>";
    }
    int integer(int code, int nth = 0) const
    {
        const resbuf* r = find(code, nth);
        return r ? r->resval.rint : -99999;
    }
    int count(int code) const
    {
        int n = 0;
        for (const resbuf* r = rb; r; r = r->rbnext) n += r->restype == code;
        return n;
    }
    // The group codes in order, as text ("0 330 5 100 8 ...").
    std::string codes() const
    {
        std::string s;
        for (const resbuf* r = rb; r; r = r->rbnext) s += (s.empty() ? "" : " ") + std::to_string(r->restype);
        return s;
    }
};

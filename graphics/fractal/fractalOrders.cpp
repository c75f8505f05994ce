// The five orders in which the fractal renderer visits the pixels of its area, and the automatic
// zoom's score of the visited pixels.
#include "graphics/fractal/objectFractal.h"

#include "foundation/fileFunc.h"

#include <algorithm>
#include <cmath>
#include <new>

FractalPixelOrder::FractalPixelOrder(int order, long width, long height, std::function<double()> random)
    : _nOrder(order), _nWidth(width), _nHeight(height), _fRandom(std::move(random))
{
    switch (order) {
    case 2:
        _nParity = height % 2;
        _nHalfRows = (height - 1) / 2;
        break;
    case 3:
        // One row below the centre, so that the first step lands on it.
        _nRow = height / 2 - 1;
        _nCol = width / 2;
        break;
    case 4:
        try {
            _aDrawn.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        } catch (const std::bad_alloc&) {
            _lReady = false;
        } catch (const std::length_error&) {
            _lReady = false;
        }
        if (!_fRandom)
            _fRandom = [] { return 0.0; };
        break;
    default:
        break;
    }
}

bool FractalPixelOrder::pixel(long i, long j, long& r, long& c)
{
    switch (_nOrder) {
    case 1:
        r = _nHeight - 1 - i;
        c = j;
        return true;
    case 2:
        if (i <= _nHalfRows)
            r = (i % 2 == 1) ? _nHeight - 1 - i + _nParity : i;
        else
            r = (i % 2 == 0) ? _nHeight - 1 - i + _nParity : i;
        c = j;
        return true;
    case 3: {
        // One step of the square spiral: legs of 1, 1, 2, 2, 3, 3, ... pixels, up, right, down, left.
        if (_lVertical)
            _nRow += _lForward ? 1 : -1;
        else
            _nCol += _lForward ? 1 : -1;
        if (_nLeg == 0) {
            _nLeg = 1;
        } else if (_nSteps / _nLeg > _nLeg) {
            ++_nLeg;
            _nInPair = 0;
            _lForward = !_lForward;
            _lVertical = true;
        }
        ++_nInPair;
        if (_nInPair == _nLeg + 1)
            _lVertical = false;
        ++_nSteps;
        r = _nRow;
        c = _nCol;
        return r >= 0 && r < _nHeight && c >= 0 && c < _nWidth;
    }
    case 4: {
        // A random row of column j among those not drawn yet: the first at or above the drawn start
        // row, else the nearest below it.
        c = j;
        long start = static_cast<long>(std::floor(_fRandom() * static_cast<double>(_nHeight)));
        start = std::clamp(start, 0L, _nHeight - 1);
        const std::size_t col = static_cast<std::size_t>(j) * static_cast<std::size_t>(_nHeight);
        r = -1;
        for (long k = start; k < _nHeight && r < 0; ++k)
            if (_aDrawn[col + static_cast<std::size_t>(k)] == 0)
                r = k;
        for (long k = start - 1; k >= 0 && r < 0; --k)
            if (_aDrawn[col + static_cast<std::size_t>(k)] == 0)
                r = k;
        if (r < 0)
            r = start; // cannot happen: pass i leaves h - i rows of every column
        _aDrawn[col + static_cast<std::size_t>(r)] = 1;
        return true;
    }
    default:
        r = i;
        c = j;
        return true;
    }
}

FractalZoomScore::FractalZoomScore(const FractalSettings& s, long width)
    : _s(s), _nWidth(width), _nSeg(width / s.zoomDivisor)
{
}

void FractalZoomScore::visit(long r, long c, int n, bool forward)
{
    if (r != _nLastRow) {
        _nScore = 0;
        _nLastRow = r;
    } else if (c == _nWidth - 1 || c == 0 ||
               modulo(static_cast<double>(c), static_cast<double>(_nSeg)) == 0) {
        // The end of a segment: the best segment so far gives the centre.
        if (_nScore > _nBest) {
            if (forward)
                _r4Cx = static_cast<float>(c == 0 ? (_nWidth - 1) - _nSeg / 2 : c - _nSeg / 2);
            else
                _r4Cx = static_cast<float>(c + _nSeg / 2);
            _r4Cy = static_cast<float>(r);
            _nBest = _nScore;
            _lCentre = true;
        }
        _nScore = 0;
    }
    if (n != _nLastCount && n <= _s.iterations) {
        switch (_s.scoreKind) {
        case 1:
            _nScore += n;
            break;
        case 2:
            _nScore += std::labs(_nLastCount - n);
            break;
        default:
            _nScore += 1;
            break;
        }
        _nLastCount = n;
    }
}

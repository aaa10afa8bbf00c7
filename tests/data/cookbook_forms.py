"""Audio EQ Cookbook coefficient forms shared by the golden-table scripts of
the device models (driverack/, dcxxta/). Each returns (b, a) from the values
a device computes its own way: s = sin w0, c = cos w0, alpha, A = 10^(G/40),
beta = sqrt(A)·sqrt((A + 1/A)(1/S − 1) + 2), g = cot(w0/2); and the rounding
of a coefficient group to a fixed-point word length."""
import math


def pass_stage(low_pass, c, alpha):
    if low_pass:
        b = [(1 - c) / 2, 1 - c, (1 - c) / 2]
    else:
        b = [(1 + c) / 2, -(1 + c), (1 + c) / 2]
    return b, [1 + alpha, -2 * c, 1 - alpha]


def first_order_stage(low_pass, g):
    b = [1.0, 1.0] if low_pass else [g, -g]
    return b, [1 + g, 1 - g]


def band_stage(eq_type, s, c, alpha, A, beta):
    """eq_type 0 low shelf, 1 peaking, 2 high shelf."""
    if eq_type == 1:
        return [1 + alpha * A, -2 * c, 1 - alpha * A], [1 + alpha / A, -2 * c, 1 - alpha / A]
    if eq_type == 0:
        b = [A * ((A + 1) - (A - 1) * c + beta * s), 2 * A * ((A - 1) - (A + 1) * c),
             A * ((A + 1) - (A - 1) * c - beta * s)]
        a = [(A + 1) + (A - 1) * c + beta * s, -2 * ((A - 1) + (A + 1) * c), (A + 1) + (A - 1) * c - beta * s]
        return b, a
    b = [A * ((A + 1) + (A - 1) * c + beta * s), -2 * A * ((A - 1) + (A + 1) * c),
         A * ((A + 1) + (A - 1) * c - beta * s)]
    a = [(A + 1) - (A - 1) * c + beta * s, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - beta * s]
    return b, a


def quantize(v, n):
    """The group v on n bits: scaled by the power of two above its largest
    magnitude, rounded half away from zero, scaled back."""
    v = list(v)
    m = max([abs(x) for x in v] + [1e-6])
    scale = 2.0 ** math.trunc(math.log(m) / math.log(2.0) + 1)
    if scale == m:
        scale *= 2
    q = 2.0 ** (n - 1)
    out = []
    for x in v:
        x = x / scale
        r = math.trunc(q * x + 0.5) if x > 0 else -math.trunc(-q * x + 0.5)
        out.append(r / q * scale)
    return out

#!/usr/bin/python3
# Writes mls_reference.txt: for orders 12 to 16 one line "order bits" with
# scipy's maximum-length sequence of the same feedback polynomial (taps
# n - 1 - t for every generator tap t below n - 1), bits as '0'/'1'.
# The generator's sequence must be a cyclic shift of it.
import os
from scipy.signal import max_len_seq

TAPS = {12: [5, 7, 10, 11], 13: [8, 9, 11, 12], 14: [3, 7, 12, 13], 15: [13, 14], 16: [3, 12, 14, 15]}

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "mls_reference.txt")
with open(out, "w") as f:
    for n, taps in TAPS.items():
        seq, _ = max_len_seq(n, taps=[n - 1 - t for t in taps if t < n - 1])
        f.write("%d %s\n" % (n, "".join(str(int(b)) for b in seq)))

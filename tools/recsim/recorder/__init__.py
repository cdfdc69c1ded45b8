"""The demo recorder: a loopback HTTP(S) peer that answers from data."""

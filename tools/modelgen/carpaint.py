"""The colours and palette cells that car bodies and wheels share."""
import textures as tx

GLASS = (0.11, 0.15, 0.21, 1.0)
TRIM = (0.09, 0.09, 0.10, 1.0)
CHASSIS = (0.05, 0.05, 0.06, 1.0)
CHROME = (0.80, 0.82, 0.85, 1.0)
PLATE = (0.95, 0.95, 0.92, 1.0)
RUBBER = (0.07, 0.07, 0.08, 1.0)
CLADDING = (0.2, 0.2, 0.21, 1.0)

UV_WHITE = tx.cell_uv(tx.CELL_WHITE)
UV_BRAKE = tx.cell_uv(tx.CELL_BRAKE)
UV_CLEAR = tx.cell_uv(tx.CELL_CLEAR)
UV_HEAD = tx.cell_uv(tx.CELL_HEAD)
UV_AMBER = tx.cell_uv(tx.CELL_AMBER)

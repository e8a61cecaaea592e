package lanternwick;

// The settings object the plugin sends, read into plain fields. A file edited
// by hand can bring anything; every value is held to a range in which the
// part stays on the HUD and readable.
class Settings {
	public static inline var MIN_SCALE = 0.25;
	public static inline var MAX_SCALE = 3.0;
	public static inline var MIN_ALPHA = 0.1;

	public var showCrosshair = true;
	public var specialItemIconVisible = true;
	public var crosshairCardVisible = true;
	public var quickContainerCardVisible = true;
	public var briefItemInfoVisible = true;
	public var crosshairCardX = 640.0;
	public var crosshairCardY = 320.0;
	public var quickContainerCardX = 640.0;
	public var briefItemInfoX = 640.0;
	public var briefItemInfoY = 320.0;
	public var crosshairCardAlpha = 1.0;
	public var crosshairCardScale = 0.7;
	public var quickContainerCardAlpha = 1.0;
	public var quickContainerCardScale = 0.7;
	public var briefItemInfoScale = 1.0;

	public function new() {}

	// Members that are missing or of the wrong kind keep their current value;
	// their names are answered, for the log.
	public function read(o:Dynamic):Array<String> {
		var bad = [];
		inline function flag(name:String, keep:Bool):Bool {
			var v:Dynamic = Reflect.field(o, name);
			if (Std.isOfType(v, Bool))
				return v;
			bad.push(name);
			return keep;
		}
		inline function coord(name:String, keep:Float):Float {
			var v = toCoord(Reflect.field(o, name));
			if (v != null)
				return v;
			bad.push(name);
			return keep;
		}
		inline function number(name:String, keep:Float, lo:Float, hi:Float):Float {
			var v:Dynamic = Reflect.field(o, name);
			if (!isNumber(v) || Math.isNaN(v)) {
				bad.push(name);
				return keep;
			}
			var n:Float = v;
			return n < lo ? lo : (n > hi ? hi : n);
		}
		showCrosshair = flag("bShowCrosshair", showCrosshair);
		specialItemIconVisible = flag("bSpecialItemIconVisible", specialItemIconVisible);
		crosshairCardVisible = flag("bCrosshairItemCardVisible", crosshairCardVisible);
		quickContainerCardVisible = flag("bQuickContainerItemCardVisible", quickContainerCardVisible);
		briefItemInfoVisible = flag("bBriefItemInfoWidgetVisible", briefItemInfoVisible);
		crosshairCardX = coord("iCrosshairItemCardCoordX", crosshairCardX);
		crosshairCardY = coord("iCrosshairItemCardCoordY", crosshairCardY);
		quickContainerCardX = coord("iQuickContainerItemCardCoordX", quickContainerCardX);
		briefItemInfoX = coord("iBriefItemInfoWidgetCoordX", briefItemInfoX);
		briefItemInfoY = coord("iBriefItemInfoWidgetCoordY", briefItemInfoY);
		crosshairCardAlpha = number("fCrosshairItemCardAlpha", crosshairCardAlpha, MIN_ALPHA, 1);
		crosshairCardScale = number("fCrosshairItemCardScale", crosshairCardScale, MIN_SCALE, MAX_SCALE);
		quickContainerCardAlpha = number("fQuickContainerItemCardAlpha", quickContainerCardAlpha, MIN_ALPHA, 1);
		quickContainerCardScale = number("fQuickContainerItemCardScale", quickContainerCardScale, MIN_SCALE, MAX_SCALE);
		briefItemInfoScale = number("fBriefItemInfoWidgetScale", briefItemInfoScale, MIN_SCALE, MAX_SCALE);
		return bad;
	}

	// Positions come as the 32 bits of a signed value in a UInt: -10 arrives
	// as 4294967286. They are worked with as Numbers, so nothing wraps later;
	// a Number beyond 32 bits (no UInt is) counts as the nearest end.
	static function toCoord(v:Dynamic):Null<Float> {
		if (!isNumber(v))
			return null;
		var n:Float = v;
		if (Math.isNaN(n) || !Math.isFinite(n))
			return null;
		n = n < 0 ? Math.fceil(n) : Math.ffloor(n);
		if (n >= 2147483648.0 && n < 4294967296.0)
			return n - 4294967296.0;
		return n < -2147483648.0 ? -2147483648.0 : (n > 2147483647.0 ? 2147483647.0 : n);
	}

	static inline function isNumber(v:Dynamic):Bool {
		return untyped __typeof__(v) == "number";
	}
}

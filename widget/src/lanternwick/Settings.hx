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
	public var crosshairCardX = 640;
	public var crosshairCardY = 320;
	public var quickContainerCardX = 640;
	public var briefItemInfoX = 640;
	public var briefItemInfoY = 320;
	public var crosshairCardAlpha = 1.0;
	public var crosshairCardScale = 0.7;
	public var quickContainerCardAlpha = 1.0;
	public var quickContainerCardScale = 0.7;
	public var briefItemInfoScale = 1.0;

	public function new() {}

	// Members that are missing or of the wrong kind keep their current value.
	public function read(o:Dynamic):Void {
		if (o == null)
			return;
		showCrosshair = flag(o.bShowCrosshair, showCrosshair);
		specialItemIconVisible = flag(o.bSpecialItemIconVisible, specialItemIconVisible);
		crosshairCardVisible = flag(o.bCrosshairItemCardVisible, crosshairCardVisible);
		quickContainerCardVisible = flag(o.bQuickContainerItemCardVisible, quickContainerCardVisible);
		briefItemInfoVisible = flag(o.bBriefItemInfoWidgetVisible, briefItemInfoVisible);
		crosshairCardX = coord(o.iCrosshairItemCardCoordX, crosshairCardX);
		crosshairCardY = coord(o.iCrosshairItemCardCoordY, crosshairCardY);
		quickContainerCardX = coord(o.iQuickContainerItemCardCoordX, quickContainerCardX);
		briefItemInfoX = coord(o.iBriefItemInfoWidgetCoordX, briefItemInfoX);
		briefItemInfoY = coord(o.iBriefItemInfoWidgetCoordY, briefItemInfoY);
		crosshairCardAlpha = alpha(o.fCrosshairItemCardAlpha, crosshairCardAlpha);
		crosshairCardScale = scale(o.fCrosshairItemCardScale, crosshairCardScale);
		quickContainerCardAlpha = alpha(o.fQuickContainerItemCardAlpha, quickContainerCardAlpha);
		quickContainerCardScale = scale(o.fQuickContainerItemCardScale, quickContainerCardScale);
		briefItemInfoScale = scale(o.fBriefItemInfoWidgetScale, briefItemInfoScale);
	}

	static function flag(v:Dynamic, keep:Bool):Bool {
		return Std.isOfType(v, Bool) ? (v : Bool) : keep;
	}

	// Positions come as the 32 bits of a signed value in a UInt: -10 arrives
	// as 4294967286. int() takes the low 32 bits back as signed.
	static function coord(v:Dynamic, keep:Int):Int {
		if (!isNumber(v))
			return keep;
		var n:Float = v;
		if (Math.isNaN(n) || !Math.isFinite(n))
			return keep;
		return untyped __int__(n);
	}

	static function scale(v:Dynamic, keep:Float):Float {
		if (!isNumber(v))
			return keep;
		var n:Float = v;
		if (Math.isNaN(n))
			return keep;
		return n < MIN_SCALE ? MIN_SCALE : (n > MAX_SCALE ? MAX_SCALE : n);
	}

	static function alpha(v:Dynamic, keep:Float):Float {
		if (!isNumber(v))
			return keep;
		var n:Float = v;
		if (Math.isNaN(n))
			return keep;
		return n < MIN_ALPHA ? MIN_ALPHA : (n > 1 ? 1 : n);
	}

	static inline function isNumber(v:Dynamic):Bool {
		return untyped __typeof__(v) == "number";
	}
}
